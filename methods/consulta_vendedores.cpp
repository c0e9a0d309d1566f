/*
 * Writes the SQL of the seller list into the caller's query without opening it. The rights are
 * picked once from ClavesVendedor() and walked twice, first for the select list and then for the
 * joins, so both name the same aliases. Only the number of codes is known here; their values have
 * to be bound before the query is opened.
 */
#include "methods/consulta_vendedores.h"

#include <string>
#include <vector>

#include "business/core/vendedor.h"
#include "json/vendedor_json.h"
#include "methods/lista_codigos.h"
#include "platform/db/ibx.h"

void ConsultaVendedores(TIBQuery& q, std::size_t codigos) {
  q.Close();
  q.SQL().Clear();
  q.SQL().Add("SELECT vendedor_, nombre, nombre_completo, comision, login, pass, departamento_, ");
  q.SQL().Add("aviso_acciones, aviso_antelacion_min, google_calendar_id, ");
  q.SQL().Add(" magnitud_, magnitud2_, costemo, costemo_2, tarifamo_1, tarifamo_2, ");
  q.SQL().Add(" repartidor, ");
  std::vector<const TClaveVendedor*> derechos;
  for (const TClaveVendedor& c : ClavesVendedor())
    if (c.EsDerecho()) derechos.push_back(&c);
  // The fixed columns end in a comma and the last right in a blank, so the statement needs at
  // least one right to be valid.
  for (std::size_t i = 0; i < derechos.size(); ++i)
    q.SQL().Add(std::string(derechos[i]->alias) + ".valor as " + std::string(derechos[i]->clave.columna) +
                (i + 1 < derechos.size() ? ", " : " "));
  q.SQL().Add(" FROM VENDEDOR V");
  for (const TClaveVendedor* d : derechos) {
    const std::string alias(d->alias);
    q.SQL().Add("left join PERF_PERM " + alias + " on v.PERFIL_= " + alias + ".PERFIL_ and " + alias +
                ".PERMISO_='" + std::string(d->permiso) + "' ");
  }
  q.SQL().Add("WHERE V.VENDEDOR_ <> '' ");
  q.SQL().Add("AND " + SqlVendedorEnActivo("V") + " ");
  AnadirFiltroCodigos(q.SQL(), "V.VENDEDOR_", kParametroVendedor, codigos);
}
