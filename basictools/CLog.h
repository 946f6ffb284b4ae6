#pragma once
// The module's log engine: reads "log.conf" from the data folder, keeps a threshold per category,
// formats each passing message as one output line and hands it to the per-thread rings of
// CLogBuffers, whose reader writes it to the output file (stdout when none is configured).
// A category that "log.conf" does not name is silent.
//
// Usage:
//   CLog::GetInstance()->Info("init", ZEM_LOG_LOCATION, "ready ", count);
//   CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
//   ZEM_ASSERT(div != 0, "internal", "math error");
//
// Values are written one after the other with nothing in between, by the stream insertion of
// their kind (classic locale). A message of a silent category is not formatted at all, so a
// silent log call allocates nothing and takes no lock.
#include "basictools/CLogBuffers.h"
#include "basictools/CSingleton.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class CLogGate;

class CLog : public CLogBuffers, public CSingleton<CLog> {
public:
    // Levels: messages use 0..4; 5 and 6 are thresholds only.
    static constexpr int kDebug = 0;
    static constexpr int kInfo = 1;
    static constexpr int kNotice = 2;
    static constexpr int kWarning = 3;
    static constexpr int kError = 4;
    static constexpr int kExcept = 5;
    static constexpr int kAssert = 6;
    static constexpr int kNoThreshold = -1;

    // Receives every line that passes the filter (line feed included), on the logging thread.
    class Output {
    public:
        virtual void Append(const std::string& line) = 0;

    protected:
        ~Output() = default;
    };

    ~CLog() override;

    // Installs the listener (nullptr removes it). When this returns, the listener that was
    // installed before is not being called and never will be again, so it may be destroyed.
    // Append must not wait for the thread that removes it.
    void SetOutput(Output* output);
    Output* GetOutput() const { return mOutput.load(); }

    // Log calls. `category` is a lower-case C string literal.
    template <class... Values>
    void LogArgs(const char* category, int level, const Values&... values);
    template <class... Values>
    void Debug(const char* category, const Values&... values)
    {
        LogArgs(category, kDebug, values...);
    }
    template <class... Values>
    void Info(const char* category, const Values&... values)
    {
        LogArgs(category, kInfo, values...);
    }
    template <class... Values>
    void Notice(const char* category, const Values&... values)
    {
        LogArgs(category, kNotice, values...);
    }
    template <class... Values>
    void Warning(const char* category, const Values&... values)
    {
        LogArgs(category, kWarning, values...);
    }
    template <class... Values>
    void Error(const char* category, const Values&... values)
    {
        LogArgs(category, kError, values...);
    }

    // A false condition logs "assert fail  => <expr>\nat file : <file> +<line>\n<values>" at
    // "error", flushes the log (not on a real-time thread: there the reader takes it in its
    // next pass) and throws std::logic_error(expr) when the category is set to exactly "except".
    template <class... Values>
    void Assert(bool condition, const char* exprText, unsigned line, const char* file, const char* category,
                const Values&... values);
    // The same message, without flushing or throwing.
    template <class... Values>
    void AssertLogOnly(bool condition, const char* exprText, unsigned line, const char* file, const char* category,
                       const Values&... values);

    template <class... Values>
    static void StreamArgs(std::ostream& stream, const Values&... values)
    {
        ((stream << values), ...);
    }

    // Filters, formats and emits one message.
    void Log(const char* category, int level, const std::ostringstream& message);
    bool IsEnabled(const std::string& category, int level) const;
    // The category's threshold, kNoThreshold when "log.conf" does not name it.
    int GetThreshold(std::string_view category) const;

    // Rebuilds the category table from `path`, completes the output file name and opens the
    // output file (an open one stays open).
    void LoadConf(const std::string& path);
    static int LevelFromName(const std::string& name);
    static const char* LevelName(int level);
    std::string FormatLine(const char* category, int level, const std::ostringstream& message) const;

    // Wall-clock start in 100 ns units since 1970 (UTC); the elapsed time and the dated output
    // file name derive from it.
    int64_t GetStartTime() const { return mStartTime.load(); }
    void SetStartTime(int64_t ticks) { mStartTime.store(ticks); }
    static int64_t NowTicks();
    std::string GetOutputFile() const;

    // The path "log.conf" is read from at construction.
    static std::string DefaultConfPath();

    // Location helpers for call sites (see the macros below).
    static const char* FileName(const char* path);
    static std::string_view FunctionName(const char* prettyFunction);

private:
    friend class CSingleton<CLog>;
    CLog();

    using CategoryTable = std::map<std::string, int, std::less<>>;

    void ParseConf(const std::string& text, CategoryTable& table);
    void EmitToOutput(const std::string& line);
    template <class... Values>
    void LogAssertion(const char* exprText, unsigned line, const char* file, const char* category,
                      const Values&... values);

    std::atomic<Output*> mOutput{nullptr};
    std::atomic<const CategoryTable*> mCategoryLevels{nullptr};
    std::unique_ptr<CLogGate> mTableGate;
    std::unique_ptr<CLogGate> mOutputGate;
    mutable std::mutex mConfMutex; // serialises loads
    std::mutex mOutputSetMutex;    // serialises listener changes
    std::string mOutputFile;
    std::atomic<int64_t> mStartTime{0};
};

// The live-object counter: the log engine goes away with the last counted object.
struct FirstCtorLastDtor {
    static std::atomic<int> Id;
};
void FirstCtor();
void LastDtor(const std::string& callerName);

// The local time `seconds` (since 1970 UTC) as ctime text "Www Mmm dd hh:mm:ss yyyy\n";
// empty when it cannot be converted.
std::string FormatCTime(const int64_t& seconds);
// Appends each maximal run of non-delimiter characters of `text` to `tokens`.
void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);

// ---- call-site macros ---------------------------------------------------------------------
// The location block: file name, ':', line, " [ ", qualified function name, " ] ".
#define ZEM_LOG_LOCATION                                                                                               \
    CLog::FileName(__FILE__), ':', static_cast<int>(__LINE__), " [ ", CLog::FunctionName(__PRETTY_FUNCTION__), " ] "
// Entry and exit traces.
#define ZEM_LOG_IN "In : ", ZEM_LOG_LOCATION
#define ZEM_LOG_OUT "Out : ", ZEM_LOG_LOCATION
// A value line: "\n[LOG] ## <expr> = <value>".
#define ZEM_LOG_VALUE(expr) '\n', "[LOG] ## ", #expr, " = ", (expr)
// Assertions: ZEM_ASSERT(condition, category, message values...).
#define ZEM_ASSERT(condition, ...)                                                                                     \
    CLog::GetInstance()->Assert(static_cast<bool>(condition), #condition, static_cast<unsigned>(__LINE__),             \
                                CLog::FileName(__FILE__), __VA_ARGS__)
#define ZEM_ASSERT_LOG_ONLY(condition, ...)                                                                            \
    CLog::GetInstance()->AssertLogOnly(static_cast<bool>(condition), #condition, static_cast<unsigned>(__LINE__),      \
                                       CLog::FileName(__FILE__), __VA_ARGS__)

// ---- templates ----------------------------------------------------------------------------
template <class... Values>
void CLog::LogArgs(const char* category, int level, const Values&... values)
{
    const int threshold = GetThreshold(category);
    if (threshold == kNoThreshold || level < threshold)
        return;
    std::ostringstream message;
    message.imbue(std::locale::classic());
    StreamArgs(message, values...);
    Log(category, level, message);
}

template <class... Values>
void CLog::LogAssertion(const char* exprText, unsigned line, const char* file, const char* category,
                        const Values&... values)
{
    if (!IsEnabled(category, kError))
        return;
    std::ostringstream message;
    message.imbue(std::locale::classic());
    message << "assert fail  => " << exprText << '\n' << "at file : " << file << " +" << line << '\n';
    StreamArgs(message, values...);
    Log(category, kError, message);
}

template <class... Values>
void CLog::Assert(bool condition, const char* exprText, unsigned line, const char* file, const char* category,
                  const Values&... values)
{
    if (condition)
        return;
    LogAssertion(exprText, line, file, category, values...);
    if (!IsRealtimeThread())
        StopThread();
    if (GetThreshold(category) == kExcept)
        throw std::logic_error(exprText);
}

template <class... Values>
void CLog::AssertLogOnly(bool condition, const char* exprText, unsigned line, const char* file, const char* category,
                         const Values&... values)
{
    if (condition)
        return;
    LogAssertion(exprText, line, file, category, values...);
}
