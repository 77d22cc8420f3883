#pragma once
// What every file of the layer that talks to the OO API shares: the master
// interface, a status per call, the turning of an OO API error into
// DatabaseError, and owners that release interfaces on every path.

#include <firebird/Interface.h>

#include <QByteArray>

#include <memory>

namespace fbsql::detail {

inline Firebird::IMaster *Master()
{
    static Firebird::IMaster *const master = Firebird::fb_get_master_interface();
    return master;
}

[[noreturn]] void ThrowDatabaseError(const Firebird::FbException &e);

// A status wrapper per call, disposed on every path.
class Status {
public:
    Status() : m_status(Master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Runs a call against the OO API, turning its exceptions into DatabaseError.
template <typename F>
auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        ThrowDatabaseError(e);
    }
}

// Releases an interface pointer on every path.
template <typename T>
struct Releaser {
    void operator()(T *p) const
    {
        if (p)
            p->release();
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser<T>>;

// A parameter block builder, disposed on every path.
struct BuilderDisposer {
    void operator()(Firebird::IXpbBuilder *p) const
    {
        if (p)
            p->dispose();
    }
};
using Builder = std::unique_ptr<Firebird::IXpbBuilder, BuilderDisposer>;

inline QByteArray bufferOf(Firebird::IXpbBuilder *b, Status &st)
{
    return QByteArray(reinterpret_cast<const char *>(b->getBuffer(&st)),
                      int(b->getBufferLength(&st)));
}

} // namespace fbsql::detail
