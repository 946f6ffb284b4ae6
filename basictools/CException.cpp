/*
 * Joins message, file and line into one string at construction; a null file counts as empty, and
 * what() points into that string.
 */
#include "basictools/CException.h"

namespace Tessoly {

CException::CException(std::string message, const char* file, int line)
    : std::exception(), mText(std::move(message) + "(" + (file ? file : "") + "::Line " + std::to_string(line) + ")")
{}

CException::CException(const CException& other) : std::exception(other), mText(other.mText) {}

CException::~CException() = default;

const char* CException::what() const noexcept { return mText.c_str(); }

} // namespace Tessoly
