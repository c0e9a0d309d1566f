// Stock counts and warehouse transfers made on a handheld: numbered by their
// series whatever number the client sends, their stock booked when the client
// asks for it.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/core/consulta.h"
#include "business/documents/numeracion.h"
#include "business/documents/parte_transferencia.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/parte_almacen_json.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

namespace {

// The words of one kind.
struct TTextosParte {
  const char* serie;            // the series check
  const char* almacen;          // the warehouse (origin) check
  const char* almacenDestino;   // the destination check; null for a count
  const char* vendedor;         // the seller check
  const char* noGuardado;       // "No se ha podido guardar el inventario: "
  const char* guardado;         // "Guardado nuevo inventario con número "
  const char* yaExistente;      // "Inventario ya existente con número "
};

const TTextosParte kTextosInventario{
    "No se puede importar el parte de inventario. Serie inexistente",
    "No se puede importar el parte de inventario. Almacen inexistente",
    nullptr,
    "No se puede importar el parte de inventario. Vendedor inexistente",
    "No se ha podido guardar el inventario: ",
    "Guardado nuevo inventario con número ",
    "Inventario ya existente con número "};

const TTextosParte kTextosTransferencia{
    "No se puede importar el parte de transferencia. Serie inexistente",
    "No se puede importar el parte de transferencia. Almacen origen inexistente",
    "No se puede importar el parte de transferencia. Almacen destino inexistente",
    "No se puede importar el parte de transferencia. Vendedor inexistente",
    "No se ha podido guardar la transferencia: ",
    "Guardado nueva transferencia con número ",
    "Transferencia ya existente con número "};

// The first check that fails, or nothing; every check runs.
std::optional<std::string> Comprobar(TParteInventario& parte, TAlmacen* destino, const TTextosParte& t,
                                     TIBQuery& query) {
  std::optional<std::string> fallo;
  const auto falla = [&](bool bien, const char* texto) {
    if (!bien && !fallo) fallo = texto;
  };
  falla(parte.GetSerie().Consultar(query) > 0, t.serie);
  falla(parte.GetAlmacen().ConsultarAlmacen(query, true) > 0, t.almacen);
  if (destino) falla(destino->ConsultarAlmacen(query, true) > 0, t.almacenDestino);
  falla(parte.GetVendedor().Consultar(query) > 0, t.vendedor);
  return fallo;
}

// The lines of a stored document as they are compared: article and quantity
// (the counted stock, or the quantity moved), in line order.
using TLineasComparadas = std::vector<std::pair<std::string, double>>;

TLineasComparadas LineasGuardadas(TIBSQL& sql, std::int32_t tipo, std::int32_t serie, std::int32_t numero) {
  TConsulta consulta("SELECT ARTICULO_, CANTIDAD FROM LINEAENTRADA ");
  consulta.Linea("WHERE TIPO_=:? AND SERIE_=:? AND NUMERO_=:? ORDER BY NUM_LIN",
                 {TValorSQL::Entero(tipo), TValorSQL::Entero(serie), TValorSQL::Entero(numero)});
  consulta.Ejecutar(sql);
  TLineasComparadas lineas;
  for (; !sql.Eof(); sql.Next())
    lineas.emplace_back(sql.FieldByName("ARTICULO_").AsString(), sql.FieldByName("CANTIDAD").AsDouble());
  sql.Close();
  return lineas;
}

// A resend of `parte`: the stored document of its kind and series with the same
// warehouses, seller and date-time whose lines name the same articles with the
// same quantities in the same order (the totals are left out: a document may
// store them recomputed). Runs with the series
// locked, so that a document saved by another call is committed or not begun.
std::optional<std::int32_t> ParteGemelo(TIBSQL& sql, const TParteInventario& parte, const TAlmacen* destino) {
  const TDatosParteInventario& d = parte.Datos();
  const std::int32_t serie = parte.GetSerie().Datos().Serie;
  TConsulta consulta("SELECT NUMERO_ FROM PARTEALMACEN ");
  consulta
      .Linea("WHERE TIPO_=:? AND SERIE_=:? AND FECHA=:? ",
             {TValorSQL::Entero(d.Tipo), TValorSQL::Entero(serie), TValorSQL::FechaHora(d.Fecha)})
      .Linea("AND ").TextoIgual("ALMACENORIGEN_", parte.GetAlmacen().Datos().Almacen)
      .Linea(" AND ").TextoIgual("ALMACENDESTINO_", (destino ? *destino : parte.GetAlmacen()).Datos().Almacen)
      .Linea(" AND ").TextoIgual("VENDEDOR_", parte.GetVendedor().DatosUsuario().Vendedor)
      .Linea(" ORDER BY NUMERO_");
  consulta.Ejecutar(sql);
  std::vector<std::int32_t> candidatos;
  for (; !sql.Eof(); sql.Next()) candidatos.push_back(sql.FieldByName("NUMERO_").AsInteger());
  sql.Close();
  if (candidatos.empty()) return std::nullopt;
  TLineasComparadas enviadas;
  for (int i = 0; i < parte.Lineas().GetCount(); ++i) {
    const TLineaTransferencia& l = parte.Lineas().GetItem(i);
    enviadas.emplace_back(l.GetArticulo().Datos().Articulo, l.Datos().Cantidad);
  }
  for (const std::int32_t numero : candidatos)
    if (LineasGuardadas(sql, d.Tipo, serie, numero) == enviadas) return numero;
  return std::nullopt;
}

// Fills, checks, numbers from the series and inserts the document; books its
// stock when "validar" is true. A resend is answered with the stored number.
template <class P>
void GuardarParte(TLlamada& c, TNumeroGuardado& numero, const nlohmann::ordered_json& objeto, const TTextosParte& t,
                  void (*rellenar)(const nlohmann::ordered_json&, P&, TIBQuery&), TAlmacen* (*destino)(P&)) {
  const bool validar = claves_json::Booleano(claves_json::Requerida(objeto, "validar"));
  auto parte = std::make_unique<P>();
  rellenar(objeto, *parte, c.Consulta());
  if (const std::optional<std::string> fallo = Comprobar(*parte, destino(*parte), t, c.Consulta())) {
    c.SetError(*fallo);
    c.Log(TNivelLog::Excepcion, t.noGuardado + *fallo);
    return;
  }
  // The series stays locked from here to the commit.
  BloquearSerie(parte->GetSerie(), c.Consulta());
  const std::string serie = std::to_string(parte->GetSerie().Datos().Serie);
  if (const std::optional<std::int32_t> gemelo = ParteGemelo(c.Sentencia(), *parte, destino(*parte))) {
    numero.valor = *gemelo;
    c.Log(TNivelLog::Sincronizacion,
          t.yaExistente + serie + "/" + std::to_string(*gemelo) + ". Se marcará como exportado en Tavenor.");
    return;
  }
  parte->Datos().Numero = 0;
  parte->Insertar(c.Sentencia());
  if (validar) parte->ActualizarStock(c.Sentencia());
  numero.valor = parte->Datos().Numero;
  const std::string texto = t.guardado + serie + "/" + std::to_string(numero.valor);
  TrasGuardar(c, texto, texto);
}

void SaveParteInventarioJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  GuardarParte<TParteInventario>(c, numero, *objeto, kTextosInventario, &JSONToParteInventario,
                                 [](TParteInventario&) -> TAlmacen* { return nullptr; });
}

void SaveParteTransferenciaJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  GuardarParte<TParteTransferencia>(c, numero, *objeto, kTextosTransferencia, &JSONToParteTransferencia,
                                    [](TParteTransferencia& p) -> TAlmacen* { return &p.GetAlmacenDestino(); });
}

}  // namespace

void RegistrarMetodosPartesAlmacen(TRegistroMetodos& r) {
  r.Registrar<SaveParteInventarioJSON>("SaveParteInventarioJSON", {"JSONInventario"},
                                       {.acceso = TAcceso::Escritura, .errorLog = "Error guardando inventario: "});
  r.Registrar<SaveParteTransferenciaJSON>("SaveParteTransferenciaJSON", {"JSONTransferencia"},
                                          {.acceso = TAcceso::Escritura,
                                           .errorLog = "Error guardando transferencia: "});
}
