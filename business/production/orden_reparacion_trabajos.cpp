// The jobs of a repair order: one ORDEN_TRABAJO row each, declared once below as
// the order's detail, with their four kinds of lines as the job's child rows
// (named by TRABAJO_), each kind read with its own joined statement.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/core/ficheros.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/renumeracion_almacen.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/production/desglose_linea.h"
#include "business/production/filas_linea_produccion.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/production/orden_reparacion.h"
#include "business/production/trabajo_reparacion.h"

namespace {

using J = TTrabajoReparacion;
using DJ = TDatosTrabajoReparacion;
using T = TTipoColumna;
using V = TTipoValorJSON;
constexpr TTablaCoste kCoste = TTablaCoste::Trabajo;
constexpr TFilaMateriaPrima kMateria = TFilaMateriaPrima::Trabajo;

// A job's raw materials: one row per property value of each line.
constexpr const char* kSelectMateriaPrima =
    "SELECT * FROM LINEASALIDA L "
    "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN) "
    "LEFT OUTER JOIN ALMACEN A ON A.ALMACEN_=L.ALMACEN_ ";

// A cost line of kind L from its row joined with its master row (a line whose
// operator, machine or item is gone still loads).
template <class L>
std::string SelectCoste() {
  return "SELECT * FROM " + L::Declaracion().Tabla(static_cast<int>(kCoste)) + " T " + L::UnionMaestro();
}

template <class L>
void LeerCoste(J* trabajo, L& linea, TIBCustomStatement& fila, bool) {
  TOrdenReparacion& orden = *trabajo->GetOrden();
  linea.SetTrabajo(trabajo);
  linea.LeerFila(fila, kCoste, orden.AuxiliarLectura(), orden.ObjetosLectura());
}

// What a page's raw material read from `fila` makes of its article before its
// breakdown, as a key: its code's complete article with the VAT the row sets,
// and nothing else of the line's (the columns read before are copied over).
// Kept apart from the sales lines' keys by its first character.
std::string ClaveArticuloMateria(const TMateriaTrabajo& linea, TIBCustomStatement& fila) {
  std::string clave = '\x1e' + linea.GetArticulo().Datos().Articulo + '\x1f' +
                      std::to_string(fila.FieldByName("IVA_").AsInteger()) + '\x1f';
  for (const double tipo : {linea.Datos().Iva, linea.Datos().Recargo})
    clave.append(reinterpret_cast<const char*>(&tipo), sizeof tipo);
  return clave;
}

// A raw material from its first row; its further rows are its property values.
// A page's raw materials whose rows give their article the same values share
// one: those whose row names no breakdown from their first row on (the first
// of them reads it and gives it to the others, which read only what is the
// line's own), the others once their breakdown is selected (TerminarDesglose).
void LeerMateria(J* trabajo, TMateriaTrabajo& linea, TIBCustomStatement& fila, bool primera) {
  TOrdenReparacion& orden = *trabajo->GetOrden();
  TIBQuery& auxiliar = orden.AuxiliarLectura();
  TPaginaDocumentos* pagina = orden.PaginaLectura();
  if (primera) {
    linea.SetTrabajo(trabajo);
    // Numbered by the job until stored.
    linea.Datos().NumLin = trabajo->Datos().Trabajo * 100 + trabajo->LineasMateriaPrima().GetCount() + 1;
    TLineaMateriaPrima::Declaracion().Leer(linea, fila, {}, static_cast<int>(kMateria));
    std::string clave = pagina != nullptr ? ClaveArticuloMateria(linea, fila) : std::string();
    const bool conDesglose = !clave.empty() && FilaConDesglose(fila);
    std::shared_ptr<const TArticuloLinea> compartido =
        clave.empty() || conDesglose ? nullptr : pagina->Articulos().DeLineas(clave);
    if (!compartido) {
      TArticulo& articulo = linea.GetArticulo();
      if (pagina != nullptr)
        pagina->ArticuloCompleto(articulo, auxiliar);
      else
        articulo.ConsultarCompleto(auxiliar, true);
      // The VAT the line was saved with.
      TDatosIva& iva = articulo.GetIva()->Datos();
      iva.Iva = fila.FieldByName("IVA_").AsInteger();
      iva.PorIva = linea.Datos().Iva;
      iva.PorRec = linea.Datos().Recargo;
    }
    linea.GetVendedor().DatosUsuario().Vendedor.assign(1, '0');  // no seller
    linea.GetAlmacen().LeerDeDataSet(fila);
    linea.Fabricacion().CosteUd = linea.Datos().Precio;
    linea.Fabricacion().CosteTotal = linea.Datos().ImporteTotal;
    LeerPackLinea(linea, auxiliar, pagina);
    if (compartido) {
      // Its row names no breakdown; the article's were read for the first of them.
      linea.CompartirArticulo(std::move(compartido));
    } else if (conDesglose) {
      linea.EmpezarDesglose(fila, auxiliar, pagina, std::move(clave));
    } else {
      linea.EmpezarDesglose(fila, auxiliar, pagina);
      if (!clave.empty()) pagina->Articulos().Compartir(clave, linea.PublicarArticulo());
    }
  }
  linea.AgregarValorDesglose(fila);
}

// Once a job's raw materials are read: each one's breakdown.
bool TerminarMaterias(J& trabajo) {
  TOrdenReparacion& orden = *trabajo.GetOrden();
  auto& materias = trabajo.LineasMateriaPrima();
  for (int i = 0; i < materias.GetCount(); ++i)
    materias.GetItem(i).TerminarDesglose(orden.AuxiliarLectura(), orden.PaginaLectura());
  return false;
}

// The job as a row of its order, with its lines as its child rows.
const TRegistro<J>& DeclaracionFila() {
  static const auto d =
      TRegistro<J>({.nombre = "Trabajo de la orden"}, "ORDEN_TRABAJO")
          .Calculada("TIPO_", T::Entero, [](const J& j) { return j.GetOrden()->ClaveTipo(); })
          .Json("tipo_", V::EnteroTexto)
          .Calculada("SERIE_", T::Entero, [](const J& j) { return j.GetOrden()->ClaveSerie(); })
          .Json("serie_", V::EnteroTexto)
          .Calculada("NUMERO_", T::Entero, [](const J& j) { return j.GetOrden()->ClaveNumero(); })
          .Json("documento_", V::EnteroTexto)
          .Entero("TRABAJO_", &DJ::Trabajo).Json("trabajo_", V::EnteroTexto)
          .Propia("NUMLIN", T::Entero, [](J& j, const TValorCampo& v) { j.Numerar(static_cast<int>(EnteroDeValor(v))); },
                  [](const J& j) -> TValorCampo { return std::int64_t{j.NumeroLinea()}; })
          .Doble("COSTETOTAL", &DJ::CosteTotal).Json("coste", V::Decimal)
          .Doble("VENTATOTAL", &DJ::VentaTotal).Json("venta", V::Decimal)
          .Texto("OBSERVACIONES", &DJ::Observaciones).Json("observaciones", V::Texto)
          .Texto("CONCEPTO_FACTURA", &DJ::ConceptoFactura).Json("concepto_factura", V::Texto)
          .Texto("COMENTARIO_FACTURA", &DJ::ComentarioFactura).Json("comentario_factura", V::Texto)
          .Texto("TEXTOAMP_FACTURA", &DJ::TextoAmpFactura).Json("texto_ampliado_factura", V::Texto)
          // A raw material's rows (its value rows joined) share its NUM_LIN.
          .Hijas(&J::LineasMateriaPrima).EnVariante(kMateria).HijasPor("NUM_LIN")
          .Hijas(&J::LineasManoObra).EnVariante(kCoste)
          .Hijas(&J::LineasMaquinaria).EnVariante(kCoste)
          .Hijas(&J::LineasOtros).EnVariante(kCoste)
          .LecturaDetalle<TMateriaTrabajo>(kSelectMateriaPrima, "L", "L.NUM_LIN, V.RDB$DB_KEY", &LeerMateria,
                                           &TerminarMaterias)
          .LecturaDetalle<TLineaManoObra>(SelectCoste<TLineaManoObra>(), "T", "T.NUMLIN NULLS LAST, T.RDB$DB_KEY",
                                          &LeerCoste<TLineaManoObra>)
          .LecturaDetalle<TLineaMaquinaria>(SelectCoste<TLineaMaquinaria>(), "T",
                                            "T.NUMLIN NULLS LAST, T.RDB$DB_KEY", &LeerCoste<TLineaMaquinaria>)
          .LecturaDetalle<TLineaOtros>(SelectCoste<TLineaOtros>(), "T", "T.NUMLIN NULLS LAST, T.RDB$DB_KEY",
                                       &LeerCoste<TLineaOtros>);
  return d;
}

// The rows of the order's raw materials that no declaration of the order holds:
// their property values.
const std::string& TablaValores() {
  static const std::string tabla = TValorLinea::Declaracion().Tabla(static_cast<int>(TTablaValoresLinea::Salida));
  return tabla;
}

}  // namespace

const TRegistro<TTrabajoReparacion>& TTrabajoReparacion::DeclaracionEnOrden() { return DeclaracionFila(); }

// The jobs with their catalogue row joined from the left: a job whose catalogue
// row is gone keeps its code. Ordered by NUMLIN as a number, rows without one last.
void TOrdenReparacion::DeclararTrabajos(TRegistroDocumento<TOrdenReparacion>& r) {
  r.Detalle(&TOrdenReparacion::Trabajos, {"TIPO_", "SERIE_", "NUMERO_"}, "", TGuardadoDetalle::BorrarEInsertar)
      .HijasPor("TRABAJO_")
      .LecturaDetalle<TTrabajoOrden>(
          "SELECT TOR.*, T.DESCRIPCION, T.ARTICULO_, T.ACTIVO\n"
          "FROM ORDEN_TRABAJO TOR LEFT JOIN TRABAJO_REPARACION T ON TOR.TRABAJO_=T.TRABAJO_\n",
          "TOR", "TOR.NUMLIN NULLS LAST, TOR.RDB$DB_KEY",
          [](TOrdenReparacion* orden, TTrabajoOrden& trabajo, TIBCustomStatement& fila, bool) {
            // One order's load starts afresh (a load that failed half-way leaves
            // nothing behind) and reads what the lines name apart once for the
            // order, in the one memo a save reads with; a page's, once for the page.
            if (orden->FPagina == nullptr && orden->FTrabajos.GetCount() == 0) {
              orden->FAuxiliar.reset();
              orden->FObjetos = std::make_unique<TLecturasGuardado>();
            }
            // The lines' readers read with a query of the order's own.
            if (!orden->FAuxiliar) orden->FAuxiliar = std::make_unique<TIBQuery>(fila.Database(), fila.Transaction());
            trabajo.SetOrden(orden);
            trabajo.LeerDeDataSet(fila);
            DeclaracionFila().Leer(trabajo, fila);
          },
          [](TOrdenReparacion& orden) { return orden.TerminarTrabajos(); });
}

const TDetalle& TOrdenReparacion::DetalleTrabajos() {
  static const TDetalle& detalle = [&]() -> const TDetalle& {
    for (const TDetalle& d : Declaracion().Detalles())
      if (d.item == &DeclaracionFila()) return d;
    throw std::logic_error("ORDEN_REPARACION: no declara sus trabajos");
  }();
  return detalle;
}

TIBQuery& TOrdenReparacion::AuxiliarLectura() {
  if (!FAuxiliar) throw std::logic_error("TOrdenReparacion: no job of the order is being read");
  return *FAuxiliar;
}

TPaginaObjetos* TOrdenReparacion::ObjetosLectura() const {
  if (FPagina != nullptr) return FPagina;
  return FObjetos.get();
}

bool TOrdenReparacion::TerminarTrabajos() {
  // A page completes its orders' jobs once all its details are read (CargaPagina).
  if (FPagina != nullptr) return false;
  if (FAuxiliar) CompletarTrabajos(*FAuxiliar);
  FAuxiliar.reset();
  FObjetos.reset();
  return false;
}

void TOrdenReparacion::CompletarTrabajos(TIBQuery& query, TPaginaDocumentos* pagina) {
  for (int i = 0; i < FTrabajos.GetCount(); ++i) {
    TTrabajoReparacion& trabajo = FTrabajos.GetItem(i);
    if (!std::as_const(trabajo).GetArticulo().Datos().Articulo.empty()) {
      if (pagina != nullptr)
        trabajo.CargarArticulo(*pagina, query);
      else
        trabajo.GetArticulo().Consultar(query);
    }
    trabajo.CalcularTotales();
  }
}

void TOrdenReparacion::PrepararTrabajos() {
  for (int i = 0; i < FTrabajos.GetCount(); ++i) {
    FTrabajos.GetItem(i).SetOrden(this);
    FTrabajos.GetItem(i).NumerarLineas();
  }
}

int TOrdenReparacion::InsertarLineas(TIBSQL& sql) {
  PrepararTrabajos();
  return TDocumento::InsertarLineas(sql);
}

int TOrdenReparacion::GuardarLineas(TIBSQL& sql) {
  PrepararTrabajos();
  EliminarValoresTrabajos(sql);
  return TDocumento::GuardarLineas(sql);
}

int TOrdenReparacion::EliminarValoresTrabajos(TIBSQL& sql) {
  return EliminarFilasDocumento(sql, TablaValores(), {ClaveTipo(), ClaveSerie(), ClaveNumero()}, true);
}

int TTrabajoReparacion::InsertarLineas(TIBSQL& sql) {
  NumerarLineas();
  if (FOrden == nullptr) return 0;
  const TDetalle& d = TOrdenReparacion::DetalleTrabajos();
  return TConjuntoDetalleBase::InsertarHijasItem(sql, d, TOrdenReparacion::Declaracion().ValoresClave(*FOrden), 0,
                                                d.VarianteItems(FOrden->Variante()), *this);
}

// The tables of the rows hanging on an order's jobs, children first, each as the
// declaration names it.
std::vector<std::string> TOrdenReparacion::TablasDeTrabajos() {
  const TDetalle& d = DetalleTrabajos();
  const int variante = d.VarianteItems(kVariantePrincipal);
  std::vector<std::string> tablas{TablaValores()};
  for (const TDetalle& h : d.item->Detalles()) tablas.push_back(h.item->Tabla(h.VarianteItems(variante)));
  tablas.push_back(d.item->Tabla(variante));
  return tablas;
}

int TOrdenReparacion::ActualizarNumeracion(TIBSQL& sql, std::int32_t serieAnterior, std::int32_t numeroAnterior) {
  SetNuevo(false);
  SetModificado(false);
  std::vector<TFilasDocumento> filas;
  for (const std::string& tabla : TablasDeTrabajos()) filas.push_back({tabla, "TIPO_", "SERIE_", "NUMERO_", ""});
  filas.push_back({GetFicheros()->GetTabla(), "TIPO_", "SERIE_", "NUMERO_", ""});
  filas.push_back({"VTOANTICOBRO", "TIPO_", "SERIE_", "NUMEROSALIDA_", ""});
  filas.push_back({"REFERENCIASVTO", "TIPODOC_", "SERIE_", "NUMERODOC_", "ES = 'S'"});
  filas.push_back({"REFERENCIASVTO", "TIPO_REF", "SERIE_REF", "NUMDOC_REF", "ES = 'S'"});
  filas.push_back({"ORDEN_REPARACION", "TIPO_", "SERIE_", "NUMERO_", ""});
  return MoverFilasDocumento(sql, filas, {kTipoDocumento, serieAnterior, numeroAnterior, ClaveSerie(), ClaveNumero()},
                             GetDescripcion());
}
