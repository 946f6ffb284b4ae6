#pragma once
// The system's exception: a message tagged with the source file and line that raised it.
#include <exception>
#include <string>

namespace Tessoly {

class CException : public std::exception {
public:
    CException(std::string message, const char* file, int line);
    CException(const CException& other);
    ~CException() override;
    const char* what() const noexcept override;

private:
    std::string mText;
};

} // namespace Tessoly
