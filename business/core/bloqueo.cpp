/*
 * Turns the engine's lock conflicts into ERegistroOcupado after logging the details through
 * Avisar, and lets other engine errors through unchanged. BlockearFila takes a row lock by opening
 * a select inside the caller's active transaction, which it checks first.
 */
#include "business/core/bloqueo.h"

#include <string>

#include "business/core/avisos.h"

ERegistroOcupado::ERegistroOcupado() : std::runtime_error(kTextoConflictoDeBloqueo) {}

void RegistroOcupado(const std::string& que, const EIBError& e) {
  Avisar(TNivelLog::Informacion, que + " bloqueado: " + e.what());
  throw ERegistroOcupado();
}

std::int64_t EscribirSinConflicto(TIBSQL& sql, const std::string& que) {
  try {
    sql.ExecQuery();
  } catch (const EIBError& e) {
    if (!EsConflictoDeBloqueo(e)) throw;
    // Closed before RegistroOcupado, which always throws, so the caller gets the statement back
    // ready for reuse.
    sql.Close();
    RegistroOcupado(que, e);
  }
  return sql.RowsAffected();
}

void EjecutarSinConflicto(const std::string& que, const std::function<void()>& escrituras) {
  SinConflicto(que, escrituras);
}

void ExigirTransaccionActiva(const TIBCustomStatement& sentencia) {
  const TIBTransaction* t = sentencia.Transaction();
  if (t == nullptr || !t->InTransaction()) throw std::runtime_error("La transacción no está activa");
}

int BloquearFila(const TDeclaracion& declaracion, const TPortadorDatos& objeto, TIBQuery& query, int variante,
                 TConflictoFila conflicto) {
  ExigirTransaccionActiva(query);
  query.Close();
  query.SQL().SetText(declaracion.SqlBloquear(variante));
  declaracion.Enlazar(objeto, query);
  try {
    query.Open();
  } catch (const EIBError& e) {
    query.Close();
    if (!EsConflictoDeBloqueo(e) || conflicto == TConflictoFila::Motor) throw;
    std::string clave;
    // Joins the key's values with slashes for the log: 3 and 12 become "3/12".
    for (const TValorSQL& v : declaracion.ValoresClave(objeto)) clave += (clave.empty() ? "" : "/") + TextoDeValor(v.valor);
    RegistroOcupado(declaracion.Identidad().nombre + " " + clave, e);
  }
  // IsEmpty needs the open result, so it is read before Close; the lock itself belongs to the
  // transaction and outlasts the query.
  const int filas = query.IsEmpty() ? 0 : 1;
  query.Close();
  return filas;
}
