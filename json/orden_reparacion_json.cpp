#include "json/orden_reparacion_json.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimiento.h"
#include "business/parties/automovil.h"
#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "business/production/estado_orden_rep.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/production/orden_reparacion.h"
#include "business/production/trabajo_reparacion.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "json/cartera_json.h"
#include "json/claves_json.h"
#include "json/documento_venta_json.h"
#include "json/json_valores.h"
#include "json/lineas_produccion_json.h"
#include "json/materias_primas_json.h"
#include "json/registro_json.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/number_text.h"

using json = nlohmann::ordered_json;
using claves_json::Aplicar;
using claves_json::AplicarRequerida;
using claves_json::Arreglo;
using claves_json::Decimal;
using documento_venta_json::Fecha;

namespace {

using D = TDatosOrdenReparacion;

std::string Entero(std::int64_t valor) { return std::to_string(valor); }
std::int32_t Int(const std::string& t) { return StrToInt(t); }

// The header's dates and amounts, in output order, each both ways.
struct TFechaOrden {
  const char* clave;
  TDateTime D::* campo;
};
constexpr TFechaOrden kFechas[] = {
    {"fecha", &D::Fecha}, {"fecha_prevista", &D::FechaPrevista}, {"fecha_entrega", &D::FechaEntrega}};

struct TImporteOrden {
  const char* clave;
  double D::* campo;
};
constexpr TImporteOrden kImportes[] = {
    {"imp_iva", &D::TotalIva},        {"imp_rec", &D::TotalRecargo},   {"por_dto", &D::PorDto},
    {"imp_dto", &D::ImpDto},          {"por_dto_mat", &D::PorDtoMat},  {"imp_dto_mat", &D::ImpDtoMat},
    {"por_dto_mo", &D::PorDtoMo},     {"imp_dto_mo", &D::ImpDtoMo},    {"por_dto_maq", &D::PorDtoMaq},
    {"imp_dto_maq", &D::ImpDtoMaq},   {"por_dto_item", &D::PorDtoItems}, {"imp_dto_item", &D::ImpDtoItems},
    {"imp_tasas", &D::TotalTasas},    {"base", &D::Base},              {"total", &D::VentaTotal},
    {"coste", &D::CosteTotal}};

// The vehicle's keys: its declaration's, with the customer it is shown for and
// its sub-account's number (only when it holds one) at their place.
const std::vector<std::string_view> kClavesVehiculo{
    "objeto_",            "modelo",          "nserie",          "fecha_compra",   "fecha_garantia_ini",
    "fecha_garantia_fin", "texto_garantia",  "cliente_",        "subcuenta_",     "aseguradora_nombre",
    "aseguradora_agente", "aseguradora_tfn", "aseguradora_fax", "aseguradora_email"};

const TFormatoJSON& SalidaVehiculo() {
  static const TFormatoJSON f = TFormatoJSON::De(TAutomovil::Declaracion(), kClavesVehiculo);
  return f;
}

// The same keys but the plate, which is the caller's to set; all required but
// "subcuenta_", which only a vehicle with a sub-account reads.
const TFormatoJSON& EntradaVehiculo() {
  static const TFormatoJSON f = [] {
    const std::vector<std::string_view> leidas(kClavesVehiculo.begin() + 1, kClavesVehiculo.end());
    TFormatoJSON e = TFormatoJSON::De(TAutomovil::Declaracion(), leidas);
    std::vector<std::string_view> requeridas = leidas;
    std::erase(requeridas, "subcuenta_");
    e.Requeridas(requeridas);
    return e;
  }();
  return f;
}

// The date of the delivery note the order is linked to, by one query; the zero
// date without a link or a note.
TDateTime FechaAlbaran(const TOrdenReparacion& orden, TIBQuery& query) {
  const TAlbaranVenta& albaran = orden.GetAlbaran();
  if (albaran.GetSerie().Datos().Serie == 0 && albaran.Datos().Numero == 0) return 0;
  query.Close();
  query.SQL().SetText("SELECT FECHA FROM SALIDAALMACEN WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMEROSALIDA_ = :NUMERO_");
  query.ParamByName("TIPO_").SetAsInteger(albaran.Datos().Tipo);
  query.ParamByName("SERIE_").SetAsInteger(albaran.GetSerie().Datos().Serie);
  query.ParamByName("NUMERO_").SetAsInteger(albaran.Datos().Numero);
  query.Open();
  const TDateTime fecha = query.IsEmpty() ? 0 : query.FieldByName("FECHA").AsDateTime();
  query.Close();
  return fecha;
}

// The cost lines of one kind, each with its position in the list.
template <class L>
void LineasCoste(const TListaPropia<L>& lineas, json (*mapear)(const L&, std::optional<TNumLineaJSON>),
                 const char* clave, json& trabajo) {
  if (lineas.GetCount() == 0) return;
  json arreglo = json::array();
  for (int i = 0; i < lineas.GetCount(); ++i) arreglo.push_back(mapear(lineas.GetItem(i), TNumLineaJSON{i}));
  trabajo[clave] = std::move(arreglo);
}

json TrabajoToJSON(const TOrdenReparacion& orden, const TTrabajoReparacion& trabajo) {
  const TDatosTrabajoReparacion& t = trabajo.Datos();
  json j = json::object();
  j["tipo_"] = Entero(TOrdenReparacion::kTipoDocumento);
  j["serie_"] = Entero(orden.GetSerie().Datos().Serie);
  j["documento_"] = Entero(orden.Datos().Numero);
  j["trabajo_"] = Entero(t.Trabajo);
  j["coste"] = TextoDecimal(t.CosteTotal);
  j["venta"] = TextoDecimal(t.VentaTotal);
  j["observaciones"] = t.Observaciones;
  j["concepto_factura"] = t.ConceptoFactura;
  j["comentario_factura"] = t.ComentarioFactura;
  j["texto_ampliado_factura"] = t.TextoAmpFactura;
  if (trabajo.LineasMateriaPrima().GetCount() > 0) {
    json materias = json::array();
    for (const auto& linea : trabajo.LineasMateriaPrima()) materias.push_back(LineaMateriaPrimaToJSON(*linea));
    j["lineas_materia_prima"] = std::move(materias);
  }
  LineasCoste(trabajo.LineasMaquinaria(), &LineaMaquinariaToJSON, "lineas_maquinaria", j);
  LineasCoste(trabajo.LineasManoObra(), &LineaManoObraToJSON, "lineas_mano_obra", j);
  LineasCoste(trabajo.LineasOtros(), &LineaOtrosToJSON, "lineas_otros_items", j);
  return j;
}

// Each element of `clave` becomes a new line of the job (owner and number from
// the job), mapped and its amounts computed.
template <class L>
void LeerLineas(const json& j, const char* clave, L& (TTrabajoReparacion::*nueva)(),
                void (*mapear)(const json&, L&, TIBQuery&), TTrabajoReparacion& trabajo, TIBQuery& query,
                const TAlmacen* almacenOrden = nullptr) {
  for (const json& elemento : Arreglo(j, clave)) {
    L& linea = (trabajo.*nueva)();
    if constexpr (requires { linea.GetAlmacen(); }) {
      if (almacenOrden != nullptr && linea.GetAlmacen().Datos().Almacen.empty())
        linea.GetAlmacen().Copiar(*almacenOrden);
    }
    mapear(elemento, linea, query);
    linea.CalcularImportes();
  }
}

void LeerTrabajo(const json& j, TOrdenReparacion& orden, TIBQuery& query) {
  TTrabajoReparacion& trabajo = orden.NuevoTrabajo();
  TDatosTrabajoReparacion& t = trabajo.Datos();
  AplicarRequerida(j, "trabajo_", [&](const std::string& v) { trabajo.SetTrabajo(Int(v)); });
  AplicarRequerida(j, "coste", [&](const std::string& v) { t.CosteTotal = Decimal(v); });
  AplicarRequerida(j, "venta", [&](const std::string& v) { t.VentaTotal = Decimal(v); });
  AplicarRequerida(j, "observaciones", [&](const std::string& v) { t.Observaciones = v; });
  AplicarRequerida(j, "concepto_factura", [&](const std::string& v) { t.ConceptoFactura = v; });
  AplicarRequerida(j, "comentario_factura", [&](const std::string& v) { t.ComentarioFactura = v; });
  AplicarRequerida(j, "texto_ampliado_factura", [&](const std::string& v) { t.TextoAmpFactura = v; });
  LeerLineas(j, "lineas_materia_prima", &TTrabajoReparacion::NuevaLineaMateriaPrima, &JSONToLineaMateriaPrima,
             trabajo, query, &orden.GetAlmacen());
  LeerLineas(j, "lineas_mano_obra", &TTrabajoReparacion::NuevaLineaManoObra, &JSONToLineaManoObra, trabajo, query);
  LeerLineas(j, "lineas_maquinaria", &TTrabajoReparacion::NuevaLineaMaquinaria, &JSONToLineaMaquinaria, trabajo,
             query);
  LeerLineas(j, "lineas_otros_items", &TTrabajoReparacion::NuevaLineaOtros, &JSONToLineaOtros, trabajo, query);
}

}  // namespace

json ObjetoReparacionToJSON(const TAutomovil& vehiculo) {
  return SalidaVehiculo().DeObjeto(vehiculo, [&](std::string_view clave, json& j) {
    if (clave == "cliente_") {
      j["cliente_"] = Entero(vehiculo.NumeroCliente());
    } else if (const TSubcuenta* subcuenta = vehiculo.GetSubcuenta()) {
      j["subcuenta_"] = Entero(subcuenta->Datos().Numero);
    }
  });
}

void JSONToObjetoReparacion(const json& j, TAutomovil& vehiculo) {
  // The own keys converted first, so that a refused vehicle keeps its values.
  std::int32_t cliente = 0, numero = 0;
  AplicarRequerida(j, "cliente_", [&](const std::string& t) { cliente = Int(t); });
  TSubcuenta* subcuenta = vehiculo.GetSubcuenta();
  if (subcuenta != nullptr) AplicarRequerida(j, "subcuenta_", [&](const std::string& t) { numero = Int(t); });
  EntradaVehiculo().AObjeto(j, vehiculo);
  vehiculo.NumeroCliente() = cliente;
  if (subcuenta != nullptr) subcuenta->Datos().Numero = numero;
}

json OrdenReparacionToJSON(TOrdenReparacion& orden, TIBQuery& query) {
  const D& d = orden.Datos();
  const std::int32_t serie = orden.GetSerie().Datos().Serie;
  json j = json::object();
  j["tipo_"] = Entero(TOrdenReparacion::kTipoDocumento);
  j["serie_"] = Entero(serie);
  j["documento_"] = Entero(d.Numero);
  j["cliente_"] = Entero(orden.NumeroCliente());
  j["objeto_"] = orden.GetAutomovil().Datos().Matricula;
  j["subcuenta_"] = Entero(orden.GetSubcuenta().Datos().Numero);
  j["vendedor_"] = orden.GetVendedor().DatosUsuario().Vendedor;
  j["formapago_"] = Entero(orden.GetFormaPago().Datos().FormaPago);
  j["almacen_"] = orden.GetAlmacen().Datos().Almacen;
  for (const TFechaOrden& f : kFechas) j[f.clave] = Fecha(d.*f.campo);
  j["referencia"] = d.Referencia;
  j["observaciones"] = d.Observaciones;
  for (const TImporteOrden& i : kImportes) j[i.clave] = TextoDecimal(d.*i.campo);
  j["facturado"] = claves_json::SN(d.Facturado);
  j["finalizado"] = claves_json::SN(d.Finalizada);
  j["validado"] = claves_json::SN(d.Stock);
  j["kilometros"] = std::llround(d.Kilometros);
  j["combustible"] = d.CargaCombustible;
  j["serie_fac"] = orden.GetAlbaran().GetSerie().Datos().Serie;
  j["documento_fac"] = orden.GetAlbaran().Datos().Numero;
  j["fecha_fac"] = Fecha(FechaAlbaran(orden, query));
  j["anticipo"] = TextoDecimal(d.AnticipoTotal);
  j["estado"] = orden.GetEstado().Datos().Estado;
  j["tiene_ficheros"] = documento_venta_json::TieneFicheros(orden, query, "albarán");
  if (orden.Trabajos().GetCount() > 0) {
    json trabajos = json::array();
    for (const auto& trabajo : orden.Trabajos()) trabajos.push_back(TrabajoToJSON(orden, *trabajo));
    j["ordenes_trabajo"] = std::move(trabajos);
  }
  std::vector<TVencimiento*> vencimientos;
  for (int i = 0; i < orden.Anticipos().GetCount(); ++i) vencimientos.push_back(&orden.Anticipos().GetItem(i));
  TVencimiento::CargarMovimientosPagina(query, vencimientos);
  json anticipos = documento_venta_json::Anticipos(
      orden.Anticipos(),
      {orden.NumeroCliente(), "ANTICIPO_ORDEN_REPARACION_ERP", TOrdenReparacion::kTipoDocumento, serie, d.Numero});
  if (!anticipos.empty()) j["anticipos"] = std::move(anticipos);
  documento_venta_json::EscribirFirma(orden, j, "orden");
  std::string timeupdate;
  try {
    timeupdate = Fecha(d.TimeUpdate);
  } catch (const std::exception&) {
    timeupdate = Fecha(RelojActual().Now());
  }
  j["timeupdate"] = timeupdate;
  j["timeupdate_erp"] = timeupdate;
  j["id_terminal"] = d.IdTerminal;
  return j;
}

void JSONToOrdenReparacion(const json& j, TOrdenReparacion& orden, TIBQuery& query) {
  D& d = orden.Datos();
  const auto texto = [](std::string& campo) { return [&campo](const std::string& t) { campo = t; }; };
  AplicarRequerida(j, "serie_", [&](const std::string& t) { orden.GetSerie().Datos().Serie = Int(t); });
  orden.GetSerie().Consultar(query);
  AplicarRequerida(j, "documento_", [&](const std::string& t) { d.Numero = Int(t); });
  AplicarRequerida(j, "cliente_", [&](const std::string& t) { orden.NumeroCliente() = Int(t); });
  orden.GetCliente().Consultar(query);
  Aplicar(j, "subcuenta_", [&](const std::string& t) {
    TSubcuenta& subcuenta = orden.GetSubcuenta();
    subcuenta.Datos().Numero = Int(t);
    subcuenta.NumeroCliente() = orden.NumeroCliente();
    subcuenta.Consultar(query);
  });
  Aplicar(j, "objeto_", [&](const std::string& t) {
    orden.GetAutomovil().Datos().Matricula = t;
    orden.GetAutomovil().Consultar(query);
  });
  AplicarRequerida(j, "vendedor_", [&](const std::string& t) { orden.GetVendedor().DatosUsuario().Vendedor = t; });
  orden.GetVendedor().Consultar(query);
  AplicarRequerida(j, "formapago_", [&](const std::string& t) {
    const std::int32_t forma = Int(t);
    if (forma > 0) orden.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(forma);
  });
  AplicarRequerida(j, "almacen_", texto(orden.GetAlmacen().Datos().Almacen));
  for (const TFechaOrden& f : kFechas)
    AplicarRequerida(j, f.clave, [&](const std::string& t) { d.*f.campo = claves_json::FechaHoraPosteriorA1900(t); });
  AplicarRequerida(j, "referencia", texto(d.Referencia));
  AplicarRequerida(j, "observaciones", texto(d.Observaciones));
  for (const TImporteOrden& i : kImportes)
    AplicarRequerida(j, i.clave, [&](const std::string& t) { d.*i.campo = Decimal(t); });
  AplicarRequerida(j, "facturado", [&](const std::string& t) { d.Facturado = claves_json::EsS(t); });
  AplicarRequerida(j, "finalizado", [&](const std::string& t) { d.Finalizada = claves_json::EsS(t); });
  AplicarRequerida(j, "kilometros", [&](const std::string& t) { d.Kilometros = Decimal(t); });
  AplicarRequerida(j, "combustible", texto(d.CargaCombustible));
  AplicarRequerida(j, "serie_fac", [&](const std::string& t) {
    const std::int32_t serieFac = Int(t);
    if (serieFac < 0) return;
    TAlbaranVenta& albaran = orden.GetAlbaran();
    std::int32_t numero = 0;
    TDateTime fecha = 0;
    AplicarRequerida(j, "documento_fac", [&](const std::string& v) { numero = Int(v); });
    AplicarRequerida(j, "fecha_fac", [&](const std::string& v) { fecha = claves_json::FechaHoraPosteriorA1900(v); });
    albaran.GetSerie().Datos().Serie = serieFac;
    albaran.Datos().Numero = numero;
    albaran.Datos().Fecha = fecha;
  });
  AplicarRequerida(j, "anticipo", [&](const std::string& t) { d.AnticipoTotal = Decimal(t); });
  Aplicar(j, "estado", [&](const std::string& t) {
    orden.GetEstado().Datos().Estado = t;
    orden.GetEstado().Consultar(query);
  });

  orden.LimpiarTrabajos();
  for (const json& trabajo : Arreglo(j, "ordenes_trabajo")) LeerTrabajo(trabajo, orden, query);
  orden.LimpiarAnticipos();
  for (const json& anticipo : Arreglo(j, "anticipos")) JSONToVtoAnticipoCobro(anticipo, orden.NuevoAnticipo());

  documento_venta_json::LeerFirma(j, orden, orden.GetCliente(), {"de la orden", "la orden"});
  Aplicar(j, "id_terminal", texto(d.IdTerminal));
  AplicarRequerida(j, "timeupdate", [&](const std::string& t) { d.TimeUpdate = claves_json::FechaHora(t); });
}
