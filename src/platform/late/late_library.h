#pragma once
// A shared library loaded when first needed rather than at program start:
// libraries that only some sessions use (FTP, archives) then cost nothing
// until they are used, as does the program's own chart library. Loaded once,
// it stays for the life of the process.

#include <QLibrary>
#include <QString>

namespace platform {

class LateLibrary {
public:
    // Loads lib<name>.so.<version>, on Windows lib<name>.dll (as mingw builds
    // of libcurl and libzip are named); error() says why when it cannot.
    LateLibrary(const QString &name, int version);
    // Loads a library of the program's own from its file.
    explicit LateLibrary(const QString &fileName);
    LateLibrary(const LateLibrary &) = delete;
    LateLibrary &operator=(const LateLibrary &) = delete;

    // Points target at the named function; a missing one sets error().
    template <typename F>
    void resolve(const char *symbol, F &target)
    {
        target = reinterpret_cast<F>(find(symbol));
    }

    // A set-up step after loading failed: the library counts as missing.
    void fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
    }

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

private:
    void open(const QString &shownName); // the name goes into the error
    QFunctionPointer find(const char *symbol);

    QLibrary m_library; // its end does not unload the library
    QString m_error;
};

// The functions a layer takes from a late library, resolved by fill when the
// object is made (made once, by the first caller, as a function's static).
template <typename Api>
class LateApi {
public:
    LateApi(const QString &name, int version, void (*fill)(LateLibrary &, Api &))
    {
        LateLibrary library(name, version);
        fill(library, m_api);
        m_error = library.error();
    }

    // Null when the library, one of its functions or its set-up failed.
    const Api *get() const { return m_error.isEmpty() ? &m_api : nullptr; }
    const QString &error() const { return m_error; }

private:
    Api m_api{};
    QString m_error;
};

} // namespace platform
