/*
 * Maps the seller list and writes its query from the same table of rights, so that every right in
 * the select list has its join. The record starts from the seller's declaration, and each right
 * reads `valor` through its own alias.
 */
#include "json/vendedor_json.h"

#include <string>
#include <vector>

#include "business/core/consulta.h"
#include "business/users/derechos.h"
#include "business/users/vendedor.h"
#include "business/users/vendedor_activo.h"
#include "json/registro_json.h"

namespace {

std::vector<TCampoJSON> Campos(std::span<const TDerecho> derechos) {
  std::vector<TCampoJSON> campos;
  for (const TDerecho& d : derechos)
    campos.push_back({std::string(d.claveJSON), std::string(d.columna), d.tipoJSON, std::string(d.alias) + ".valor"});
  return campos;
}

}  // namespace

const TFormatoJSON& FormatoVendedorDerechos() {
  static const TFormatoJSON formato = [] {
    const std::span<const TDerecho> derechos = DerechosVendedor();
    TFormatoJSON f = TFormatoJSON::De(TVendedor::Declaracion());
    // The split goes by position: rights 1 to 17 follow google_calendar_id, the others follow
    // tarifa_2. Reordering DerechosVendedor() therefore reorders the answer, and it must hold at
    // least 17 entries.
    f.InsertarTras("google_calendar_id", Campos(derechos.first(17)));
    f.InsertarTras("tarifa_2", Campos(derechos.subspan(17)));
    return f;
  }();
  return formato;
}

TConsulta ConsultaVendedoresDerechos(std::string_view codigos) {
  TConsulta consulta("SELECT " + FormatoVendedorDerechos().ListaSelect("V"));
  consulta.Linea(" FROM VENDEDOR V");
  for (const TDerecho& d : DerechosVendedor()) {
    const std::string alias(d.alias);
    // A left join, so a seller whose profile lacks the right stays in the list with a NULL value.
    consulta.Linea("left join PERF_PERM " + alias + " on v.PERFIL_= " + alias + ".PERFIL_ and " + alias +
                   ".PERMISO_='" + std::string(d.permiso) + "' ");
  }
  consulta.Linea("WHERE V.VENDEDOR_ <> '' ").Linea("AND " + SqlVendedorEnActivo("V") + " ");
  consulta.CodigosEnTexto("V.VENDEDOR_", codigos);
  return consulta;
}
