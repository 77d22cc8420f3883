#pragma once
// Who works where, told to the database at attach for the history that its
// triggers write.

#include "platform/fbsql/fbsql.h"

#include <QString>

namespace ovra {

// Gives the database the OS user and the computer of this desktop and the
// program, as context variables of the attachment.
void TellWhoWorks(fbsql::Database &db, fbsql::Transaction &tr, const QString &program);

} // namespace ovra
