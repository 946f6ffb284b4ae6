/*
 * Filters log messages by category threshold, formats the passing ones as padded columns and hands
 * each line to the calling thread's ring, then to an optional listener. LoadConf parses the
 * configuration into a fresh table and swaps it in atomically; readers hold a gate ticket while
 * they use a table, so the old one is deleted only after they leave. Listeners are exchanged the
 * same way through a second gate. The engine's own messages bypass the rings and go straight to
 * the sink. A counter of live objects destroys the engine when it falls to zero.
 */
#include "basictools/CLog.h"

#include "basictools/CLogGate.h"
#include "basictools/CLogSink.h"
#include "basictools/PathTools.h"
#include "basictools/RegularFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include <sys/stat.h>

namespace {

// Indexed by level, so the order must match kDebug (0) to kAssert (6).
const char* const kLevelNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
constexpr int kNbLevels = 7;
// A configuration is a few lines; anything far larger is not one.
constexpr std::uint64_t kMaxConfBytes = 1024 * 1024;
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Set while this thread is inside a listener call: holds its gate ticket.
thread_local int tListenerTicket = -1;

void Print(const std::string& text) { CLogSink::Get().Write(text); }

std::string PadRight(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The C library's atoi rules without its undefined overflow.
int AtoiClamped(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits stop accumulating once the value reaches 10000000000, which cannot overflow a
        // long long yet is already beyond int. "99999999999999" stops at 99999999999 and is then
        // clamped to 2147483647.
        if (value < 10000000000LL)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return 2147483647;
    if (value < -2147483648LL)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

bool LocalTime(int64_t seconds, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

std::string TwoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%02d", value);
    return buffer;
}

} // namespace

// ---- engine -------------------------------------------------------------------------------

CLog::CLog() : mTableGate(new CLogGate()), mOutputGate(new CLogGate())
{
    Print("#### Log engine initialization.\n");
    // The start time must be set before LoadConf, which builds the dated output file name from it.
    mStartTime.store(NowTicks());
    StartThread();
    LoadConf(DefaultConfPath());
}

CLog::~CLog()
{
    // Stopping first lets the reader drain the rings while the sink is still open. The table is
    // then deleted without waiting on the gate, so no thread may still be logging.
    StopThread();
    Print("#### Log engine destruction.\n");
    CLogSink::Get().Close();
    delete mCategoryLevels.exchange(nullptr);
}

std::string CLog::DefaultConfPath() { return GetDataFolder() + "log.conf"; }

int64_t CLog::NowTicks()
{
    using namespace std::chrono;
    // One second is 10000000 ticks: LoadConf divides by that for seconds, FormatLine by 10000 for
    // milliseconds.
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

std::string CLog::GetOutputFile() const
{
    // LoadConf rewrites the string under this mutex, so the copy must be taken under it too.
    std::lock_guard<std::mutex> lock(mConfMutex);
    return mOutputFile;
}

const char* CLog::LevelName(int level) { return (level >= 0 && level < kNbLevels) ? kLevelNames[level] : ""; }

int CLog::LevelFromName(const std::string& name)
{
    for (int i = 0; i < kNbLevels; ++i)
        if (name == kLevelNames[i])
            return i;
    // An unknown name does not reject the line; the category falls back to "error".
    Print("Log level " + name + " not existing.\n");
    return kError;
}

int CLog::GetThreshold(std::string_view category) const
{
    // The ticket must be taken before the table pointer is loaded: LoadConf deletes the old table
    // once the readers have left, and the iterator points into it.
    const int ticket = mTableGate->Enter();
    int threshold = kNoThreshold;
    if (const CategoryTable* table = mCategoryLevels.load()) {
        auto it = table->find(category);
        if (it != table->end())
            threshold = it->second;
    }
    mTableGate->Leave(ticket);
    return threshold;
}

bool CLog::IsEnabled(const std::string& category, int level) const
{
    const int threshold = GetThreshold(category);
    // The explicit test is needed because any level is >= -1. A category set to "except" (5)
    // passes no message, since messages stop at 4.
    return threshold != kNoThreshold && level >= threshold;
}

void CLog::LoadConf(const std::string& path)
{
    // Held for the whole load, as ParseConf and the code below change mOutputFile.
    std::lock_guard<std::mutex> lock(mConfMutex);
    auto* table = new CategoryTable();
    if (path.empty()) {
        Print("#### Log conf file empty.\n");
    } else {
        Print("## Config File : " + path + "\n");
        std::string text;
        std::string error;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            Print("Conf file " + path + " not found.\n");
        } else if (!Tessoly::ReadRegularFile(path, text, kMaxConfBytes, &error)) {
            Print("Conf file refused: " + error + "\n");
        } else {
            Print("###################### \n## Log Conf parsing ## \n###################### \n");
            ParseConf(text, *table);
            Print("###################### \n");
        }
    }
    // Readers keep using the old table until the new one is complete.
    const CategoryTable* old = mCategoryLevels.exchange(table);
    // New readers already see the new table after the exchange; only those that entered earlier
    // can hold the old pointer, so the delete must follow this wait.
    mTableGate->WaitForReaders();
    delete old;

    if (!mOutputFile.empty()) {
        // Only a bare name is completed, with the desktop folder and the start time: "trace"
        // becomes "<desktop>/trace_<year>_Mar_05_09-07-03". The result contains a slash, so a
        // later load that sets no new name leaves it unchanged.
        if (mOutputFile.find_first_of("/\\") == std::string::npos) {
            std::string desktop;
            GetKnownFolderPath(FOLDERID_Desktop, desktop);
            std::tm local{};
            const int64_t seconds = mStartTime.load() / 10000000;
            std::string stamp;
            if (LocalTime(seconds, local))
                stamp = std::to_string(local.tm_year + 1900) + "_" + kMonths[local.tm_mon] + "_" +
                        TwoDigits(local.tm_mday) + "_" + TwoDigits(local.tm_hour) + "-" + TwoDigits(local.tm_min) +
                        "-" + TwoDigits(local.tm_sec);
            mOutputFile = desktop + "/" + mOutputFile + "_" + stamp;
        }
        Print("## Final Output File : " + mOutputFile + "\n");
    }
    CLogSink& sink = CLogSink::Get();
    if (sink.IsOpen() || sink.Open(mOutputFile))
        Print("#### Stdout redirected to file " + mOutputFile + "\n");
    else
        Print("#### Output file not open (" + mOutputFile + ")" +
              (mOutputFile.empty() ? std::string() : " : " + sink.LastOpenError()) + "\n");
}

void CLog::ParseConf(const std::string& text, CategoryTable& table)
{
    std::istringstream file(text);
    int debugAll = 0;
    std::string line;
    std::vector<std::string> tokens;
    while (std::getline(file, line)) {
        std::string clean;
        clean.reserve(line.size());
        for (char c : line)
            if (c != '\r' && c != '\n')
                clean += c;
        if (clean.find_first_not_of(" \t") == std::string::npos)
            continue;
        // Only a "//" in the first column marks a comment.
        if (clean.compare(0, 2, "//") == 0)
            continue;
        tokens.clear();
        Tokenize(clean, tokens, " \t");
        if (tokens.size() != 2) {
            Print("## WARNING : this line is ignored as not well-formed " + clean + "\n");
            continue;
        }
        const std::string& key = tokens[0];
        const std::string& value = tokens[1];
        if (key == "OutputFile") {
            Print("## OutputFile : " + value + "\n");
            // The last OutputFile line wins, and a configuration without one keeps the name from
            // an earlier load.
            mOutputFile = value;
        } else if (key == "DebugAllFlag") {
            Print("## DebugAllFlag : " + value + "\n");
            debugAll = AtoiClamped(value);
        } else {
            Print("## Category : " + PadRight(key, 12) + " level : " + value + "\n");
            // DebugAllFlag acts only on the categories listed after it. With "a error",
            // "DebugAllFlag 1", "b error", a stays at 4 while b gets 0, and the level name of b is
            // not even looked up.
            const int threshold = debugAll >= 1 ? kDebug : LevelFromName(value);
            // emplace keeps an existing entry, so the first line of a repeated category wins.
            table.emplace(key, threshold);
        }
    }
}

std::string CLog::FormatLine(const char* category, int level, const std::ostringstream& message) const
{
    const int64_t elapsedTicks = NowTicks() - mStartTime.load();
    // Elapsed milliseconds keep their low 32 bits, so the column turns negative after 2147483647
    // ms, about 24.8 days.
    const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(elapsedTicks / 10000)));
    char head[64];
    std::snprintf(head, sizeof(head), "[LOG] %-6d | %-5u | ", static_cast<int>(elapsed),
                  static_cast<unsigned>(CurrentThreadId()));
    std::string line(head);
    const size_t categoryLength = category != nullptr ? std::strlen(category) : 0;
    line.append(category != nullptr ? category : "", categoryLength);
    // Short names are padded and long ones kept whole: "init" gets 11 blanks, while a name of 20
    // characters pushes the later columns to the right.
    if (categoryLength < 15)
        line.append(15 - categoryLength, ' ');
    line += " | ";
    const char* levelName = LevelName(level);
    const size_t levelLength = std::strlen(levelName);
    line.append(levelName, levelLength);
    if (levelLength < 6)
        line.append(6 - levelLength, ' ');
    line += " | ";
    line += message.str();
    line += '\n';
    return line;
}

void CLog::Log(const char* category, int level, const std::ostringstream& message)
{
    // LogArgs has already filtered, but Log can also be called directly. The null test must come
    // first, because IsEnabled builds a std::string from the pointer.
    if (category == nullptr || !IsEnabled(category, level))
        return;
    const std::string line = FormatLine(category, level, message);
    // Only the copy for the ring is cut to kMaxWrite; the listener receives the full line.
    const int length = line.size() > static_cast<size_t>(kMaxWrite) ? kMaxWrite : static_cast<int>(line.size());
    Write(line.c_str(), length);
    EmitToOutput(line);
}

void CLog::EmitToOutput(const std::string& line)
{
    // A listener that logs itself does not hear its own lines again.
    if (mOutput.load() == nullptr || tListenerTicket >= 0)
        return;
    const int ticket = mOutputGate->Enter();
    // Loaded again under the ticket, since SetOutput may have replaced or removed the listener
    // after the first look. From here on SetOutput waits until Leave.
    if (Output* output = mOutput.load()) {
        tListenerTicket = ticket;
        try {
            output->Append(line);
        } catch (...) {
            // A listener's failure must not leave through a log call.
        }
        tListenerTicket = -1;
    }
    mOutputGate->Leave(ticket);
}

void CLog::SetOutput(Output* output)
{
    std::lock_guard<std::mutex> lock(mOutputSetMutex);
    mOutput.store(output);
    // Passes this thread's own ticket, or -1 outside a listener call. A listener that calls
    // SetOutput from Append leaves the gate only after Append returns, so a wait that counted its
    // ticket could not end.
    mOutputGate->WaitForReaders(tListenerTicket);
}

const char* CLog::FileName(const char* path)
{
    // The result points into `path` and lives only as long as it does; "src/a\\b.cpp" gives
    // "b.cpp", and a path ending in a separator gives an empty name.
    if (path == nullptr)
        return "";
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

std::string_view CLog::FunctionName(const char* prettyFunction)
{
    if (prettyFunction == nullptr)
        return std::string_view();
    // The returned view refers to the caller's text, so that text must outlive it. "void
    // ns::A::F(int)" gives "ns::A::F"; text without a parameter list comes back whole.
    const std::string_view text(prettyFunction);
    // "ret ns::Class::Method(args) const": the name ends at the '(' that opens the parameter
    // list (outside template brackets) and starts after the last blank before it.
    int depth = 0;
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            // "operator()" keeps its own parentheses.
            if (i >= 8 && text.substr(i - 8, 8) == "operator" && i + 1 < text.size() && text[i + 1] == ')') {
                // Steps over the ')' so that the loop goes on at the next '('. "bool
                // A::operator()(int)" thus yields "A::operator()".
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos)
        return text;
    size_t start = 0;
    depth = 0;
    // Scanning backwards, '>' opens a bracket level and '<' closes it, so blanks inside template
    // arguments do not end the name: "void A<int, int>::F()" gives "A<int, int>::F".
    for (size_t i = open; i-- > 0;) {
        const char c = text[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return text.substr(start, open - start);
}

// ---- live-object counter ------------------------------------------------------------------

std::atomic<int> FirstCtorLastDtor::Id{0};

namespace {
std::mutex gCounterMutex;
}

void FirstCtor()
{
    std::lock_guard<std::mutex> lock(gCounterMutex);
    const int count = ++FirstCtorLastDtor::Id;
    Print("FirstCtor " + std::to_string(count) + "\n");
}

void LastDtor(const std::string& callerName)
{
    std::lock_guard<std::mutex> lock(gCounterMutex);
    const int count = --FirstCtorLastDtor::Id;
    // Each line in one write: the engine's reader thread writes its lines to the same file.
    const std::string line = callerName + " " + std::to_string(count);
    // Zero and below both end the engine, so an extra LastDtor call takes the KILL path as well.
    if (count > 0) {
        Print(line + "\n");
        return;
    }
    Print(line + " KILL\n");
    // gCounterMutex is still held, so a FirstCtor on another thread waits until the instance is
    // destroyed.
    CLog::DestroyInstance();
    Print("\n");
}

// ---- shared helpers -----------------------------------------------------------------------

std::string FormatCTime(const int64_t& seconds)
{
    std::tm local{};
    if (seconds < 0 || !LocalTime(seconds, local))
        return std::string();
    const int year = local.tm_year + 1900;
    // Keeps the table indexes in range and the year at four digits, so the text is exactly 25
    // characters and fits the buffer.
    if (year < 1000 || year > 9999 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_wday < 0 || local.tm_wday > 6)
        return std::string();
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%s %s %02d %02d:%02d:%02d %04d\n", kWeekdays[local.tm_wday],
                  kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, year);
    return buffer;
}

void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters)
{
    // Leading, trailing and repeated delimiters yield no empty tokens: " a  b " gives "a" and "b".
    // Existing tokens stay, which is why ParseConf clears the vector for each line.
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = text.find_first_not_of(delimiters, end);
    }
}
