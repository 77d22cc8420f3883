#pragma once
// What the layer's own files share: the master interface and the turning of
// an OO API error into DatabaseError.

namespace Firebird {
class FbException;
class IMaster;
}

namespace fbsql::detail {

Firebird::IMaster *Master();
[[noreturn]] void ThrowDatabaseError(const Firebird::FbException &e);

} // namespace fbsql::detail
