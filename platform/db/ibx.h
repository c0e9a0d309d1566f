// The database layer in one include: TIBDatabase, TIBTransaction, TIBQuery, TIBSQL,
// their parameters and fields, and EIBError.
#pragma once

#include "platform/db/ib_database.h"
#include "platform/db/ib_transaction.h"
#include "platform/db/ib_error.h"
#include "platform/db/ib_query.h"
#include "platform/db/ib_sql.h"
#include "platform/db/ib_statement.h"
