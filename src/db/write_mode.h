#pragma once

namespace ovra {
// How a write routine changes its table: a new row, the row under its old
// key, or the row under its key removed.

enum WriteMode { wmInsert = 0, wmUpdate = 1, wmDelete = 2 };

} // namespace ovra
