// The exceptions of the NKS file layer.
//
// Every failure of the NKS code (container, chunk maps, key sets) is thrown
// as one of the six subclasses of ZT_Exception below; callers outside that
// code catch std::exception and log or show what(). The class says what kind
// of failure it is, the message says which key, chunk or index.
//
// Two kinds of outside errors share the road: msgpack-c's parse_error
// ("parse error") and type_error, both std::exception subclasses, come
// through unchanged from the chunk decoder; libgig's RIFF::Exception, which
// is not a std::exception, never leaves the NKS code (NKS_File turns it into
// a FormatException or a ZT_Exception).
//
// Thread contract: any thread but the audio thread (construction allocates).
#pragma once

#include <exception>
#include <string>

class ZT_Exception : public std::exception {
public:
    explicit ZT_Exception(std::string message);
    ~ZT_Exception() override;
    const char* what() const noexcept override;

private:
    std::string message;
};

// A required key or value is missing.
class ValueNotSetException : public ZT_Exception {
public:
    using ZT_Exception::ZT_Exception;
};

// A value of the wrong type was set, or the key is unknown.
class ValueTypeException : public ZT_Exception {
public:
    using ZT_Exception::ZT_Exception;
};

// The data breaks an NKS rule that readers of the files rely on.
class NotStandardConformException : public ZT_Exception {
public:
    using ZT_Exception::ZT_Exception;
};

// An index is beyond a fixed limit (bank chain, controller slots, pages).
class IndexOutOfBoundsException : public ZT_Exception {
public:
    using ZT_Exception::ZT_Exception;
};

// A required object is missing.
class NullPointerException : public ZT_Exception {
public:
    using ZT_Exception::ZT_Exception;
};

// The file is not an NKS file, is cut short, or lacks a chunk.
class FormatException : public ZT_Exception {
public:
    using ZT_Exception::ZT_Exception;
};

// printf formatting into a new string of whatever length the result needs
// (the standard C formatter, not the debug log's: these texts are exception
// messages with the printf conversions they are written with).
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
