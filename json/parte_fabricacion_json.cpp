/*
 * Turns the JSON of a production report into a TParteFabricacion: header first, then processes
 * with their four kinds of lines, then finished products. Each child is created inside its parent
 * before its keys are mapped, so it can reach the report's data, and its amounts are computed once
 * its values are in. Values are written straight into the objects as keys are read, so a key
 * refused halfway leaves the earlier ones set. The finished products come after the header because
 * they copy its destination warehouse.
 */
#include "json/parte_fabricacion_json.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/iva.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/parties/cliente.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/production/linea_producto_terminado.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/proceso.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/desglose_seleccionado_json.h"
#include "json/linea_venta_json.h"
#include "json/lineas_produccion_json.h"
#include "json/materias_primas_json.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

using json = nlohmann::ordered_json;
using claves_json::Aplicar;
using claves_json::AplicarRequerida;
using claves_json::Arreglo;
using claves_json::Decimal;

// Longest concept or remark kept for a finished product. Longer text is cut, not refused: of 120
// characters the first 99 stay.
constexpr std::size_t kLargoTexto = 99;

std::int32_t Int(const std::string& t) { return StrToInt(t); }

// The decimals a finished product takes when its object holds them, each read
// by its reader (a percentage from 0 to 100).
struct TDecimalProducto {
  // A row pairs a key with a function returning a reference to the field it fills, so one loop can
  // serve fields that live in different records of the line. A row that names no reader gets
  // Decimal.
  const char* clave;
  double& (*campo)(TLineaProductoTerminado&);
  double (*leer)(const std::string&) = Decimal;
};
// Kept apart from kImportes because "iva_" is read between the two loops and needs code of its
// own.
constexpr TDecimalProducto kDecimales[] = {
    {"coste", [](TLineaProductoTerminado& l) -> double& { return l.Fabricacion().CosteUd; }},
    {"total_coste", [](TLineaProductoTerminado& l) -> double& { return l.Fabricacion().CosteTotal; }},
    {"imputacion_coste", [](TLineaProductoTerminado& l) -> double& { return l.Datos().ImputacionCoste; },
     claves_json::Porcentaje},
};
// The two fee rows go through Cambiar(), which is called only when their key is applied.
constexpr TDecimalProducto kImportes[] = {
    {"por_iva", [](TLineaProductoTerminado& l) -> double& { return l.Datos().Iva; }, claves_json::Porcentaje},
    {"imp_iva", [](TLineaProductoTerminado& l) -> double& { return l.Datos().ImporteIva; }},
    {"por_rec", [](TLineaProductoTerminado& l) -> double& { return l.Datos().Recargo; }, claves_json::Porcentaje},
    {"imp_rec", [](TLineaProductoTerminado& l) -> double& { return l.Datos().ImporteRecargo; }},
    {"por_dto", [](TLineaProductoTerminado& l) -> double& { return l.Datos().Dto; }, claves_json::Porcentaje},
    {"imp_dto", [](TLineaProductoTerminado& l) -> double& { return l.Datos().ImporteDto; }},
    {"tasa_ud", [](TLineaProductoTerminado& l) -> double& { return l.Datos().Comercial.Cambiar().ImporteTasa; }},
    {"imp_tasas", [](TLineaProductoTerminado& l) -> double& { return l.Datos().Comercial.Cambiar().ImporteTasas; }},
    {"base", [](TLineaProductoTerminado& l) -> double& { return l.Datos().Base; }},
};

// Each element of `clave` becomes a new line of the process (numbered by it),
// mapped and its amounts computed.
template <class L>
void LeerLineas(const json& j, const char* clave, L& (TProceso::*nueva)(), void (*mapear)(const json&, L&, TIBQuery&),
                TProceso& proceso, TIBQuery& query) {
  for (const json& elemento : Arreglo(j, clave)) {
    // The line already belongs to the process when its mapping starts, so one that is refused
    // stays in the report.
    L& linea = (proceso.*nueva)();
    mapear(elemento, linea, query);
    // Has to follow the mapping, since the amounts are worked out from the values it sets.
    linea.CalcularImportes();
  }
}

// The process joins the report before its keys are read. Its lines are read kind by kind in a
// fixed order, and the member pointer and the mapper given to LeerLineas must agree on the line
// type.
void LeerProceso(const json& j, TParteFabricacion& parte, TIBQuery& query) {
  TProceso& proceso = parte.NuevoProceso();
  AplicarRequerida(j, "proceso_", [&](const std::string& t) { proceso.SetProcesoFabricacion(Int(t)); });
  AplicarRequerida(j, "coste", [&](const std::string& t) { proceso.Datos().CosteTotal = Decimal(t); });
  AplicarRequerida(j, "observaciones", [&](const std::string& t) { proceso.Datos().Observaciones = t; });
  LeerLineas(j, "lineas_materia_prima", &TProceso::NuevaLineaMateriaPrima, &JSONToLineaMateriaPrima, proceso, query);
  LeerLineas(j, "lineas_mano_obra", &TProceso::NuevaLineaManoObra, &JSONToLineaManoObra, proceso, query);
  LeerLineas(j, "lineas_maquinaria", &TProceso::NuevaLineaMaquinaria, &JSONToLineaMaquinaria, proceso, query);
  LeerLineas(j, "lineas_otros_items", &TProceso::NuevaLineaOtros, &JSONToLineaOtros, proceso, query);
}

}  // namespace

void JSONToLineaProductoTerminado(const json& j, TLineaProductoTerminado& linea, TIBQuery& query, TIBSQL& sql) {
  TArticulo& articulo = linea.GetArticulo();
  TDatosProductoTerminado& d = linea.Datos();
  TDatosFabricacion& f = linea.Fabricacion();
  // Cleared first because the caller tests this mark after the call to decide whether the report
  // needs reloading.
  d.Desglosada = 0;
  // The article goes first: the tax code below is written into its tax record, and the breakdown
  // step at the end works on the completed line.
  ArticuloLineaProduccion(linea, claves_json::Requerida(j, "articulo_"), query);
  AplicarRequerida(j, "concepto", [&](const std::string& t) { d.Concepto = LeftStr(t, kLargoTexto); });
  // Only the warehouse code is copied. The line must already be linked to its report, and the
  // report's destination must be set.
  linea.GetAlmacen().Datos().Almacen = linea.GetParte()->GetAlmacenDestino().Datos().Almacen;
  AplicarRequerida(j, "cantidad", [&](const std::string& t) { d.Cantidad = Decimal(t); });
  for (const TDecimalProducto& k : kDecimales)
    Aplicar(j, k.clave, [&](const std::string& t) { k.campo(linea) = k.leer(t); });
  Aplicar(j, "iva_", [&](const std::string& t) {
    // The code is parsed as a decimal and truncated towards zero, so a value of 21.9 gives 21.
    const auto codigo = static_cast<std::int32_t>(std::trunc(Decimal(t)));
    // An article without a tax record drops the code, though its text has still been parsed.
    if (TIva* iva = articulo.GetIva()) iva->Datos().Iva = codigo;
  });
  for (const TDecimalProducto& k : kImportes)
    Aplicar(j, k.clave, [&](const std::string& t) { k.campo(linea) = k.leer(t); });
  Aplicar(j, "observaciones", [&](const std::string& t) { d.Comentario = LeftStr(t, kLargoTexto); });
  Aplicar(j, "tipo_formula_", [&](const std::string& t) { f.TipoFormula = Int(t); });
  Aplicar(j, "serie_formula_", [&](const std::string& t) { f.SerieFormula = Int(t); });
  Aplicar(j, "numero_formula_", [&](const std::string& t) { f.NumeroFormula = Int(t); });
  Aplicar(j, "numlin_formula_", [&](const std::string& t) { f.NumLinFormula = Int(t); });
  // Last, so that the breakdown is chosen or created with the line's other values in place.
  JSONToDesgloseSeleccionado(j, linea, query, sql);
}

void JSONToParteFabricacion(const json& j, TParteFabricacion& parte, TIBQuery& query, TIBSQL& sql,
                            TLeidosParte* leidos) {
  TDatosParteFabricacion& d = parte.Datos();
  // Builds a setter that holds a reference to the given field, so it must be used while the record
  // lives. Here each one is consumed in the call that receives it.
  const auto texto = [](std::string& campo) { return [&campo](const std::string& t) { campo = t; }; };
  AplicarRequerida(j, "serie_", [&](const std::string& t) { parte.GetSerie().Datos().Serie = Int(t); });
  // The series is loaded as soon as its code is set, before the number is read.
  parte.ConsultarSerie(query);
  AplicarRequerida(j, "documento_", [&](const std::string& t) { d.Numero = claves_json::NumeroDocumento(t); });
  Aplicar(j, "cliente_", [&](const std::string& t) {
    const std::int32_t cliente = Int(t);
    // A code of 0 or below keeps the customer the report has and leaves `leidos` untouched.
    if (cliente <= 0) return;
    parte.GetCliente().Datos().Cliente = cliente;
    const bool hallado = parte.GetCliente().Consultar(query) > 0;
    if (leidos != nullptr) leidos->cliente = hallado;
  });
  Aplicar(j, "vendedor_", [&](const std::string& t) {
    if (t.empty()) return;
    // The code is checked against the seller's identity column before it is stored or used in a
    // query.
    claves_json::ExigirCodigo("vendedor_", t, TVendedor::Declaracion().Identidad());
    parte.GetVendedor().DatosUsuario().Vendedor = t;
    parte.GetVendedor().Consultar(query);
  });
  AplicarRequerida(j, "almacen_origen_", texto(parte.GetAlmacen().Datos().Almacen));
  AplicarRequerida(j, "almacen_destino_", texto(parte.GetAlmacenDestino().Datos().Almacen));
  AplicarRequerida(j, "fecha", [&](const std::string& t) { d.Fecha = claves_json::FechaDocumento(t); });
  AplicarRequerida(j, "referencia", texto(d.Referencia));
  // The length is measured after the text is stored, against the declared column.
  claves_json::ExigirLargo("referencia", d.Referencia, *TParteFabricacion::Declaracion().Columna("REFERENCIA"));
  AplicarRequerida(j, "observaciones", texto(d.Observaciones));
  AplicarRequerida(j, "coste", [&](const std::string& t) { d.CosteTotal = Decimal(t); });
  // "doc_numero_" is demanded only when the series is 0 or more. Series 0 with number 15 links
  // that note; series -1 returns before looking for the number; series 3 with number -1 keeps the
  // present link.
  AplicarRequerida(j, "doc_serie_", [&](const std::string& t) {
    const std::int32_t serie = Int(t);
    if (serie < 0) return;
    std::int32_t numero = -1;
    AplicarRequerida(j, "doc_numero_", [&](const std::string& v) { numero = Int(v); });
    if (numero < 0) return;
    parte.EnlazarAlbaran(serie, numero);
  });

  // Old processes go only after the header keys above have passed, so a refusal there leaves them
  // in place.
  parte.LimpiarProcesos();
  for (const json& proceso : Arreglo(j, "partes_proceso")) LeerProceso(proceso, parte, query);

  parte.LimpiarLineas();
  // Reset before the loop so that the mark reflects only the products of this JSON; one
  // broken-down product is enough to set it.
  parte.SetRecargar(0);
  for (const json& objeto : Arreglo(j, "lineas_producto_terminado")) {
    TLineaProductoTerminado& linea = parte.NuevoProducto();
    JSONToLineaProductoTerminado(objeto, linea, query, sql);
    if (linea.Datos().Desglosada == 1) parte.SetRecargar(1);
    linea.CalcularImportes();
  }
  Aplicar(j, "id_terminal", texto(d.IdTerminal));
  // Runs even when "id_terminal" is absent, and then measures the value the report already holds.
  claves_json::ExigirLargo("id_terminal", d.IdTerminal, *TParteFabricacion::Declaracion().Columna("ID_TERMINAL"));
  AplicarRequerida(j, "timeupdate", [&](const std::string& t) { d.TimeUpdate = claves_json::MarcaTiempo(t); });
}
