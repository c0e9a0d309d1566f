#include "json/orden_reparacion_json.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/core/declaracion.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimiento.h"
#include "business/lines/tasa_linea.h"
#include "business/parties/automovil.h"
#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "business/production/estado_orden_rep.h"
#include "business/production/item_maquinaria.h"
#include "business/production/item_proceso_varios.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/documents/articulos_guardado.h"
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
#include "platform/remote/json_writer.h"
#include "platform/rtl/number_text.h"

using json = nlohmann::ordered_json;
using claves_json::AplicarRequerida;
using claves_json::Arreglo;

namespace {

using D = TDatosOrdenReparacion;

std::string Entero(std::int64_t valor) { return std::to_string(valor); }
std::int32_t Int(const std::string& t) { return StrToInt(t); }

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

// The order's keys in the clients' order: its declaration's, and at their
// place those no column holds.
const TFormatoJSON& SalidaOrden() {
  static const TFormatoJSON f = TFormatoJSON::De(
      TOrdenReparacion::Declaracion(),
      {"tipo_",        "serie_",       "documento_",  "cliente_",     "objeto_",       "subcuenta_",
       "vendedor_",    "formapago_",   "almacen_",    "fecha",        "fecha_prevista", "fecha_entrega",
       "referencia",   "observaciones", "imp_iva",    "imp_rec",      "por_dto",       "imp_dto",
       "por_dto_mat",  "imp_dto_mat",  "por_dto_mo",  "imp_dto_mo",   "por_dto_maq",   "imp_dto_maq",
       "por_dto_item", "imp_dto_item", "imp_tasas",   "base",         "total",         "coste",
       "facturado",    "finalizado",   "validado",    "kilometros",   "combustible",   "serie_fac",
       "documento_fac", "fecha_fac",   "anticipo",    "estado",       "tiene_ficheros", "ordenes_trabajo",
       "anticipos",    "firma",        "timeupdate",  "timeupdate_erp", "id_terminal"});
  return f;
}

// What the clients send of the order, in the order it is checked; all required
// but the sub-account, the vehicle, the state and the terminal.
const TFormatoJSON& EntradaOrden() {
  static const TFormatoJSON f = [] {
    const std::vector<std::string_view> requeridas{
        "serie_",       "documento_",  "cliente_",   "vendedor_",    "formapago_",   "almacen_",      "fecha",
        "fecha_prevista", "fecha_entrega", "referencia", "observaciones", "imp_iva",   "imp_rec",       "por_dto",
        "imp_dto",      "por_dto_mat", "imp_dto_mat", "por_dto_mo",  "imp_dto_mo",   "por_dto_maq",   "imp_dto_maq",
        "por_dto_item", "imp_dto_item", "imp_tasas",  "base",        "total",        "coste",         "facturado",
        "finalizado",   "kilometros",  "combustible", "serie_fac",   "anticipo",     "ordenes_trabajo", "anticipos",
        "timeupdate"};
    std::vector<std::string_view> claves = requeridas;
    claves.insert(claves.end(), {"subcuenta_", "objeto_", "estado", "id_terminal"});
    TFormatoJSON e = TFormatoJSON::De(TOrdenReparacion::Declaracion(), claves);
    e.Requeridas(requeridas)
        .Convertir("kilometros", [](const std::string& t) -> TValorCampo { return claves_json::Decimal(t); })
        .Convertir("fecha", [](const std::string& t) -> TValorCampo { return claves_json::FechaDocumento(t); })
        .Convertir("timeupdate", [](const std::string& t) -> TValorCampo { return claves_json::MarcaTiempo(t); });
    return e;
  }();
  return f;
}

// A job's keys: its row's in the order, then its four kinds of lines.
const TFormatoJSON& SalidaTrabajo() {
  static const TFormatoJSON f = TFormatoJSON::De(
      TTrabajoReparacion::DeclaracionEnOrden(),
      {"tipo_", "serie_", "documento_", "trabajo_", "coste", "venta", "observaciones", "concepto_factura",
       "comentario_factura", "texto_ampliado_factura", "lineas_materia_prima", "lineas_maquinaria",
       "lineas_mano_obra", "lineas_otros_items"});
  return f;
}

// Everything a job sends but its order's key is required.
const TFormatoJSON& EntradaTrabajo() {
  static const TFormatoJSON f = [] {
    const std::vector<std::string_view> claves{
        "trabajo_",          "coste",           "venta",          "observaciones",    "concepto_factura",
        "comentario_factura", "texto_ampliado_factura", "lineas_materia_prima", "lineas_mano_obra",
        "lineas_maquinaria", "lineas_otros_items"};
    TFormatoJSON e = TFormatoJSON::De(TTrabajoReparacion::DeclaracionEnOrden(), claves);
    e.Requeridas(claves);
    return e;
  }();
  return f;
}

// The `n` objects of a list under `clave` through `o`, none no key: each one's
// tree by arbol(i) (or its text, as `forma` asks), or its keys written by
// texto(i, objeto) where `o` writes in place.
template <class O, class Arbol, class Texto>
void Lista(O& o, std::string_view clave, std::size_t n, Arbol arbol, Texto texto) {
  if (n == 0) return;
  if constexpr (std::is_same_v<O, JsonObjectWriter>) {
    o.Objects(clave, n, texto);
  } else {
    json a = json::array();
    for (std::size_t i = 0; i < n; ++i) a.push_back(arbol(i));
    o.Value(clave, std::move(a));
  }
}

// The cost lines of one kind, each with its position in the list.
template <class O, class L>
void LineasCoste(const TConjuntoDetalle<L>& lineas, json (*mapear)(const L&, std::optional<TNumLineaJSON>),
                 std::string_view clave, O& o, TFormaJSON forma) {
  const auto numero = [](std::size_t i) { return TNumLineaJSON{static_cast<int>(i)}; };
  Lista(o, clave, static_cast<std::size_t>(lineas.GetCount()),
        [&](std::size_t i) {
          const L& l = lineas.GetItem(static_cast<int>(i));
          return forma == TFormaJSON::Escrita ? LineaCosteEscrita(l, numero(i)) : mapear(l, numero(i));
        },
        [&](JsonObjectWriter& objeto, std::size_t i) {
          EscribirLineaCoste(lineas.GetItem(static_cast<int>(i)), numero(i), objeto);
        });
}

// A job's open keys, its four kinds of lines, through `o`.
template <class O>
void LineasTrabajo(std::string_view clave, const TTrabajoReparacion& trabajo, O& o, TFormaJSON forma) {
  if (clave == "lineas_materia_prima") {
    const auto& materias = trabajo.LineasMateriaPrima();
    Lista(o, clave, static_cast<std::size_t>(materias.GetCount()),
          [&](std::size_t i) { return LineaMateriaPrimaToJSON(materias.GetItem(static_cast<int>(i)), forma); },
          [&](JsonObjectWriter& objeto, std::size_t i) {
            EscribirLineaMateriaPrima(materias.GetItem(static_cast<int>(i)), objeto);
          });
  } else if (clave == "lineas_maquinaria") {
    LineasCoste(trabajo.LineasMaquinaria(), &LineaMaquinariaToJSON, clave, o, forma);
  } else if (clave == "lineas_mano_obra") {
    LineasCoste(trabajo.LineasManoObra(), &LineaManoObraToJSON, clave, o, forma);
  } else if (clave == "lineas_otros_items") {
    LineasCoste(trabajo.LineasOtros(), &LineaOtrosToJSON, clave, o, forma);
  }
}

json TrabajoToJSON(const TTrabajoReparacion& trabajo, TFormaJSON forma) {
  return SalidaTrabajo().DeObjeto(trabajo, [&](std::string_view clave, json& j) {
    TArbolClaves arbol{j};
    LineasTrabajo(clave, trabajo, arbol, forma);
  }, forma);
}

void EscribirTrabajo(const TTrabajoReparacion& trabajo, JsonObjectWriter& objeto) {
  SalidaTrabajo().Escribir(trabajo, objeto, [&](std::string_view clave, JsonObjectWriter& o) {
    LineasTrabajo(clave, trabajo, o, TFormaJSON::Escrita);
  });
}

// Each element of `clave` becomes a new line of the job (owner and number from
// the job), mapped, completed and its amounts computed.
template <class L>
void LeerLineas(const json& j, const char* clave, L& (TTrabajoReparacion::*nueva)(),
                void (*mapear)(const json&, L&, TIBQuery&, TLecturasGuardado*), TTrabajoReparacion& trabajo,
                TIBQuery& query, TLecturasGuardado& nombrados, const TAlmacen* almacenOrden = nullptr,
                const std::function<void(const json&, L&)>& completar = {}) {
  for (const json& elemento : Arreglo(j, clave)) {
    L& linea = (trabajo.*nueva)();
    if constexpr (requires { linea.GetAlmacen(); }) {
      if (almacenOrden != nullptr && linea.GetAlmacen().Datos().Almacen.empty())
        linea.GetAlmacen().Copiar(*almacenOrden);
    }
    mapear(elemento, linea, query, &nombrados);
    if (completar) completar(elemento, linea);
    linea.CalcularImportes();
  }
}

// The fee a stored raw material carries beyond what the clients send ("tasa_ud"
// and "imp_tasas"): the fee itself, its description, percentage and tax rates.
struct TTasaGuardada {
  std::string articulo;
  std::unique_ptr<TTasaLinea> tasa;
  std::string descripcion;
  double porcentaje, iva, recargo;
};
// By job and line number (NUM_LIN, the line's "num_linea_").
using TTasasGuardadas = std::map<std::pair<std::int32_t, std::int32_t>, TTasaGuardada>;

TTasasGuardadas TasasGuardadas(const TOrdenReparacion& orden) {
  TTasasGuardadas tasas;
  for (const auto& trabajo : orden.Trabajos())
    for (const auto& linea : trabajo->LineasMateriaPrima()) {
      const TDatosMateriaPrima& d = linea->Datos();
      tasas[{trabajo->Datos().Trabajo, d.NumLin}] = {
          linea->GetArticulo().Datos().Articulo, linea->GetTasa() != nullptr ? linea->GetTasa()->CopiaParaLinea() : nullptr,
          d.Comercial->DescripcionTasa, d.Comercial->PorcentajeTasa, d.Comercial->IvaTasas, d.Comercial->RecargoTasas};
    }
  return tasas;
}

// A raw material sent back in place of a stored one (its job, its "num_linea_"
// and its article) keeps the stored line's fee.
void ConservarTasa(const json& elemento, TLineaMateriaPrima& linea, std::int32_t trabajo, const TTasasGuardadas& tasas) {
  const std::optional<std::string> numero = TextoClaveJSON(elemento, "num_linea_");
  if (!numero) return;
  const auto it = tasas.find({trabajo, StrToIntDef(*numero, -1)});
  if (it == tasas.end() || it->second.articulo != std::as_const(linea).GetArticulo().Datos().Articulo) return;
  const TTasaGuardada& g = it->second;
  TDatosMateriaPrima& d = linea.Datos();
  linea.SetTasa(g.tasa != nullptr ? g.tasa->CopiaParaLinea() : nullptr);
  d.Comercial.Poner(&TDatosComercialesLinea::DescripcionTasa, g.descripcion);
  d.Comercial.Poner(&TDatosComercialesLinea::PorcentajeTasa, g.porcentaje);
  d.Comercial.Poner(&TDatosComercialesLinea::IvaTasas, g.iva);
  d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, g.recargo);
}

void LeerTrabajo(const json& j, TOrdenReparacion& orden, TIBQuery& query, const TTasasGuardadas& tasas,
                 TLecturasGuardado& nombrados) {
  TTrabajoReparacion& trabajo = orden.NuevoTrabajo();
  EntradaTrabajo().AObjeto(j, trabajo);
  trabajo.SetTrabajo(trabajo.Datos().Trabajo);
  LeerLineas<TLineaMateriaPrima>(j, "lineas_materia_prima", &TTrabajoReparacion::NuevaLineaMateriaPrima,
                                 &JSONToLineaMateriaPrima, trabajo, query, nombrados, &orden.GetAlmacen(),
                                 [&](const json& elemento, TLineaMateriaPrima& linea) {
                                   ConservarTasa(elemento, linea, trabajo.Datos().Trabajo, tasas);
                                 });
  LeerLineas(j, "lineas_mano_obra", &TTrabajoReparacion::NuevaLineaManoObra, &JSONToLineaManoObra, trabajo, query,
             nombrados);
  LeerLineas(j, "lineas_maquinaria", &TTrabajoReparacion::NuevaLineaMaquinaria, &JSONToLineaMaquinaria, trabajo,
             query, nombrados);
  LeerLineas(j, "lineas_otros_items", &TTrabajoReparacion::NuevaLineaOtros, &JSONToLineaOtros, trabajo, query,
             nombrados);
}

// What the jobs' lines name, read for all of them at once: the raw materials'
// articles with their pack check, the operators, machines and items asked for.
// Only well-formed codes are gathered; whatever else a line sends is refused
// or looked up by its own mapping.
std::unique_ptr<TLecturasGuardado> NombradosDeTrabajos(const json& j, TIBQuery& query) {
  std::vector<std::string> articulos;
  std::vector<std::string> operarios, maquinas, items;
  const auto codigos = [](const json& trabajo, const char* clave, std::vector<std::string>& destino) {
    const auto lineas = trabajo.find(clave);
    if (lineas == trabajo.end() || !lineas->is_array()) return;
    for (const json& l : *lineas)
      if (const auto id = l.is_object() ? l.find("id_") : l.end(); id != l.end() && id->is_string())
        destino.push_back(id->get<std::string>());
  };
  if (const auto trabajos = j.find("ordenes_trabajo"); trabajos != j.end() && trabajos->is_array())
    for (const json& t : *trabajos) {
      if (!t.is_object()) continue;
      codigos(t, "lineas_materia_prima", articulos);
      codigos(t, "lineas_mano_obra", operarios);
      codigos(t, "lineas_maquinaria", maquinas);
      codigos(t, "lineas_otros_items", items);
    }
  auto nombrados = std::make_unique<TLecturasGuardado>();
  nombrados->LeerArticulos(query, articulos, PerfilArticuloCompleto(TArticulo()));
  TVendedor operario;
  for (const std::string& codigo : operarios) {
    operario.DatosUsuario().Vendedor = codigo;
    nombrados->Pedir(operario);
  }
  TItemMaquinaria maquina;
  for (const std::string& codigo : maquinas) {
    maquina.SetClave(codigo);
    nombrados->Pedir(maquina);
  }
  TItemProcesoVarios item;
  for (const std::string& codigo : items) {
    item.SetClave(codigo);
    nombrados->Pedir(item);
  }
  return nombrados;
}

// The delivery-note link: "serie_fac" below 0 keeps it; otherwise
// "documento_fac" and "fecha_fac" are required with it.
void LeerEnlace(const json& j, TOrdenReparacion& orden) {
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
  return OrdenReparacionToJSON(orden, query, TFormaJSON::Arbol);
}

namespace {

// The order's open keys through `o`; its jobs as `forma` asks where `o` is a tree.
template <class O>
void PropiasOrden(std::string_view clave, TOrdenReparacion& orden, TIBQuery& query, O& o, TFormaJSON forma) {
  if (clave == "serie_fac") {
    o.Value("serie_fac", ValorJSON(std::int64_t{orden.EnlaceAlbaran()[1]}, TTipoValorJSON::Entero));
  } else if (clave == "documento_fac") {
    o.Value("documento_fac", ValorJSON(std::int64_t{orden.EnlaceAlbaran()[2]}, TTipoValorJSON::Entero));
  } else if (clave == "fecha_fac") {
    o.Value("fecha_fac", ValorJSON(orden.FechaAlbaran(query), TTipoValorJSON::FechaHora));
  } else if (clave == "tiene_ficheros") {
    o.Text("tiene_ficheros", documento_venta_json::TieneFicheros(orden, query, "albarán"));
  } else if (clave == "ordenes_trabajo") {
    const auto& trabajos = orden.Trabajos();
    Lista(o, clave, static_cast<std::size_t>(trabajos.GetCount()),
          [&](std::size_t i) { return TrabajoToJSON(trabajos.GetItem(static_cast<int>(i)), forma); },
          [&](JsonObjectWriter& objeto, std::size_t i) { EscribirTrabajo(trabajos.GetItem(static_cast<int>(i)), objeto); });
  } else if (clave == "anticipos") {
    std::vector<TVencimiento*> vencimientos;
    for (int i = 0; i < orden.Anticipos().GetCount(); ++i) vencimientos.push_back(&orden.Anticipos().GetItem(i));
    TVencimiento::CargarMovimientosPagina(query, vencimientos);
    json anticipos = documento_venta_json::Anticipos(
        orden.Anticipos(), {std::as_const(orden).NumeroCliente(), "ANTICIPO_ORDEN_REPARACION_ERP", TOrdenReparacion::kTipoDocumento,
                            orden.GetSerie().Datos().Serie, orden.Datos().Numero});
    if (!anticipos.empty()) o.Value("anticipos", std::move(anticipos));
  } else if (clave == "firma") {
    json firma = json::object();
    documento_venta_json::EscribirFirma(orden, firma, "de orden");
    for (const auto& [k, v] : firma.items()) o.Value(k, v);
  } else if (clave == "timeupdate_erp") {
    // "timeupdate" again, from its column (a written text holds no key to copy).
    static const TColumna& timeUpdate = *TOrdenReparacion::Declaracion().Columna("TIMEUPDATE");
    o.Value("timeupdate_erp", ValorJSON(timeUpdate.escribir(orden), timeUpdate.tipoJSON));
  } else {
    throw std::logic_error("clave de orden sin valor: " + std::string(clave));
  }
}

}  // namespace

json OrdenReparacionToJSON(TOrdenReparacion& orden, TIBQuery& query, TFormaJSON forma) {
  return SalidaOrden().DeObjeto(orden, [&](std::string_view clave, json& j) {
    TArbolClaves arbol{j};
    PropiasOrden(clave, orden, query, arbol, forma);
  }, forma);
}

void EscribirOrdenReparacion(TOrdenReparacion& orden, TIBQuery& query, JsonObjectWriter& objeto) {
  SalidaOrden().Escribir(orden, objeto, [&](std::string_view clave, JsonObjectWriter& o) {
    PropiasOrden(clave, orden, query, o, TFormaJSON::Escrita);
  });
}

void JSONToOrdenReparacion(const json& j, TOrdenReparacion& orden, TIBQuery& query, TLeidosOrden* leidos) {
  D& d = orden.Datos();
  const std::int16_t formaPago = orden.GetFormaPago().Datos().FormaPago;
  EntradaOrden().AObjeto(j, orden);
  // What no column reads: the objects named loaded, a payment form of 0 or less
  // keeping the order's, no date of 1900 or before.
  // A save reads what it uses: the customer's row and contacts, the seller
  // without its attached files, no attached files of the lines' articles.
  const bool guardado = leidos != nullptr;
  TLeidosOrden hallados;
  hallados.serie = orden.ConsultarSerie(query) > 0;
  TCliente& cliente = orden.GetCliente();
  hallados.cliente = (guardado ? cliente.ConsultarFilaYContactos(query) : cliente.Consultar(query)) > 0;
  if (j.contains("subcuenta_")) {
    TSubcuenta& subcuenta = orden.GetSubcuenta();
    subcuenta.NumeroCliente() = orden.NumeroCliente();
    hallados.subcuenta = subcuenta.Consultar(query) > 0;
  }
  if (j.contains("objeto_")) hallados.automovil = orden.GetAutomovil().Consultar(query) > 0;
  if (guardado) {
    orden.GetVendedor().ConsultarParaDocumento(query);
    *leidos = hallados;
  } else {
    orden.GetVendedor().Consultar(query);
  }
  if (orden.GetFormaPago().Datos().FormaPago <= 0) orden.GetFormaPago().Datos().FormaPago = formaPago;
  for (TDateTime* fecha : {&d.Fecha, &d.FechaPrevista, &d.FechaEntrega}) *fecha = claves_json::PosteriorA1900(*fecha);
  LeerEnlace(j, orden);
  if (j.contains("estado")) orden.GetEstado().Consultar(query);

  const TTasasGuardadas tasas = TasasGuardadas(orden);
  orden.LimpiarTrabajos();
  const std::unique_ptr<TLecturasGuardado> nombrados = NombradosDeTrabajos(j, query);
  for (const json& trabajo : Arreglo(j, "ordenes_trabajo")) LeerTrabajo(trabajo, orden, query, tasas, *nombrados);
  if (!guardado) {
    std::vector<TArticulo*> propios;  // the lines' own copies of their articles
    for (const auto& trabajo : orden.Trabajos())
      for (const auto& linea : trabajo->LineasMateriaPrima())
        if (!linea->ArticuloCompartido()) propios.push_back(&linea->GetArticulo());
    nombrados->CargarFicherosLineas(query, std::move(propios));
  }
  orden.LimpiarAnticipos();
  for (const json& anticipo : Arreglo(j, "anticipos")) {
    TVtoAnticipoCobro& leido = orden.NuevoAnticipo();
    JSONToVtoAnticipoCobro(anticipo, leido, query);
    // The key a read advance echoes: which stored advance it is (an update keeps
    // those); a new advance has none (or an empty one).
    if (const auto clave = TextoClaveJSON(anticipo, "vencimiento_"); clave && !clave->empty())
      leido.Datos().Vencimiento = claves_json::EnteroDe(anticipo, "vencimiento_");
  }

  documento_venta_json::LeerFirma(j, orden, orden.GetCliente(), {"de la orden", "la orden"});
}
