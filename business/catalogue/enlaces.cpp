#include "business/catalogue/enlaces.h"

#include <cstdint>

#include "platform/db/ibx.h"

namespace {

// Firebird's "table unknown" (isc_dsql_relation_err).
constexpr std::int64_t kTablaDesconocida = 335544580;

}  // namespace

void ReescribirEnlaces(TIBSQL& sql, const std::function<void(TIBSQL&)>& eliminar,
                       const std::function<void(TIBSQL&)>& insertar) {
  try {
    eliminar(sql);
  } catch (const EIBError& e) {
    if (!e.HasGdsCode(kTablaDesconocida)) throw;
    sql.Close();
    return;
  }
  insertar(sql);
}
