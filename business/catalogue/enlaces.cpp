/*
 * Runs both steps on one statement, which is closed before returning when the delete met an
 * unknown table.
 */
#include "business/catalogue/enlaces.h"

#include <cstdint>

#include "platform/db/ibx.h"

void ReescribirEnlaces(TIBSQL& sql, const std::function<void(TIBSQL&)>& eliminar,
                       const std::function<void(TIBSQL&)>& insertar) {
  try {
    eliminar(sql);
  } catch (const EIBError& e) {
    if (!e.HasGdsCode(kGdsTablaDesconocida)) throw;
    sql.Close();
    return;
  }
  insertar(sql);
}
