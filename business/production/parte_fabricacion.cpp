/*
 * Maps a production report to its PARTEALMACEN row and its finished products, and supplies the
 * report's own steps of loading, totalling and deleting. Declaracion builds that mapping once, and
 * the loads, inserts, deletes and partial link writes below work from it, finding the products'
 * part through DetalleProductos. The customer, delivery note and quote are held as objects of
 * which the header row stores just the keys. Totals run from the processes to the report and then
 * to the products, so the report's cost must be set before the products are computed. Deletion
 * clears property values and formula links before the product rows.
 */
#include "business/production/parte_fabricacion.h"

#include <stdexcept>

#include "business/catalogue/almacen.h"
#include "business/catalogue/pack.h"
#include "business/core/ficheros.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/presupuesto.h"
#include "business/documents/serie.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/production/desglose_linea.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_producto_terminado.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

namespace {

using P = TParteFabricacion;

TClaveFila Clave(const TDocumento& d) { return {d.ClaveTipo(), d.ClaveSerie(), d.ClaveNumero()}; }

// Either half of the key is enough: series 0 with number 25 is still a link and is stored as its
// kind, 0 and 25. Only 0 and 0 together mean no link.
bool EnlacePresente(const TDocumento& enlace) { return enlace.ClaveSerie() != 0 || enlace.ClaveNumero() != 0; }

// Column `columna` of a link (0 its kind, 1 its series, 2 its number), NULL
// without the link.
TValorCampo ValorEnlace(const TDocumento& enlace, int columna) {
  // The three columns of a link share this test, so they become NULL together and a row never
  // holds a kind without its key.
  if (!EnlacePresente(enlace)) return {};
  return std::int64_t{columna == 0 ? enlace.ClaveTipo() : columna == 1 ? enlace.ClaveSerie() : enlace.ClaveNumero()};
}

// The three columns of a link, `enlace` giving the linked document; a link keeps
// its own kind, so the stored one is not read back.
template <class E>
void DeclararEnlace(TRegistroDocumento<P>& r, const std::string& prefijo, E enlace) {
  using T = TTipoColumna;
  // The lambdas capture `enlace` by value because they live on in the static declaration after
  // this call returns. The prefix gives the column names, so "ALB_" yields ALB_TIPO_, ALB_SERIE_
  // and ALB_NUMEROSALIDA_, the names that the partial writes in Declaracion spell again.
  r.Propia(prefijo + "TIPO_", T::Entero, [](P&, const TValorCampo&) {},
           [enlace](const P& p) { return ValorEnlace(enlace(p), 0); })
      .Propia(prefijo + "SERIE_", T::Entero,
              [enlace](P& p, const TValorCampo& v) {
                enlace(p).GetSerie().Datos().Serie = static_cast<std::int32_t>(EnteroDeValor(v));
              },
              [enlace](const P& p) { return ValorEnlace(enlace(p), 1); })
      .Propia(prefijo + "NUMEROSALIDA_", T::Entero,
              [enlace](P& p, const TValorCampo& v) { enlace(p).Datos().Numero = static_cast<std::int32_t>(EnteroDeValor(v)); },
              [enlace](const P& p) { return ValorEnlace(enlace(p), 2); });
}

// The finished products' rows (L) with their value rows (the order of a
// line's given by their DB_KEY), formula links and warehouses, up to the WHERE.
const char* const kSelectProductos =
    "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, V.RDB$DB_KEY AS DBKEY_VALOR, "
    "D.FACTOR AS FACTOR_DESG_V, "
    "D.FACTORCOMPRA AS FACTOR_DESG_C, F.TIPO_FORMULA, F.SERIE_FORMULA, F.NUMERO_FORMULA, F.NUM_LIN_FORMULA, AL.* "
    "FROM LINEAENTRADA L "
    "LEFT OUTER JOIN VAL_PROP_LIN_ENT V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN) "
    "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.ARTICULO_=D.ARTICULO_) "
    "LEFT OUTER JOIN ENTRADAFORMULA F ON F.SERIE_=L.SERIE_ AND F.NUMERO_=L.NUMERO_ AND F.TIPO_=L.TIPO_ AND "
    "F.NUM_LIN=L.NUM_LIN "
    "LEFT OUTER JOIN ALMACEN AL ON AL.ALMACEN_=L.ALMACEN_ ";

// Both accessors return the common TDocumento base, which lets one DeclararEnlace serve the two
// links. The reference is mutable even from a const report, as the getter hands out the object its
// pointer owns; the column readers depend on that to store the key.
TDocumento& Albaran(const P& p) { return p.GetAlbaran(); }
TDocumento& Presupuesto(const P& p) { return p.GetPresupuesto(); }

}  // namespace

const TRegistroDocumento<TParteFabricacion>& TParteFabricacion::Declaracion() {
  using T = TTipoColumna;
  using D = TDatosParteFabricacion;
  // Built on the first call and kept for the life of the program, so references into it, such as
  // the one DetalleProductos returns, stay valid.
  static const auto d = [] {
    TRegistroDocumento<P> r({.nombre = "Parte fabricación", .codigoEntidad = "FABRIC"}, "PARTEALMACEN");
    r.Incluir(TParteAlmacen::Columnas())
        .Propia("CLIENTE_", T::Entero,
                [](P& p, const TValorCampo& v) {
                  p.GetCliente().Datos().Cliente = static_cast<std::int32_t>(EnteroDeValor(v));
                },
                [](const P& p) {
                  // Customer 0 means none and is written as NULL, not as a key 0. PedirPropios and
                  // CargarPropios skip the customer's read on the same test.
                  const std::int32_t cliente = p.GetCliente().Datos().Cliente;
                  return cliente == 0 ? TValorCampo() : TValorCampo(std::int64_t{cliente});
                });
    DeclararEnlace(r, "ALB_", &Albaran);
    DeclararEnlace(r, "PRES_", &Presupuesto);
    r.Firma("PA_FIRMA", "PA_FECHAFIRMA")
        .FechaHora("TIMEUPDATE", &D::TimeUpdate)
        .Codigo("ID_TERMINAL", &D::IdTerminal).Largo(40);
    // This partial write covers STOCK and COSTETOTAL alone; the other header columns keep their
    // stored values.
    r.Parcial(TEscrituraParcial::Stock, {"STOCK", "COSTETOTAL"});
    // Re-pointing the stored report at its note or quote stamps the row with the
    // current moment; the report's own TIMEUPDATE stays.
    const auto ahora = [](const P&) { return declaracion_detail::DobleAValor(RelojActual().Now(), T::FechaHora); };
    // The prefix doubles as the name of the partial write, and ActualizarAlbaran and
    // ActualizarPresupuesto ask for it by that same text. A prefix changed here must change there
    // and in the DeclararEnlace calls too.
    for (const char* enlace : {"ALB_", "PRES_"})
      r.Parcial(enlace, {std::string(enlace) + "TIPO_", std::string(enlace) + "SERIE_",
                         std::string(enlace) + "NUMEROSALIDA_", "TIMEUPDATE"})
          .ValorParcial("TIMEUPDATE", ahora);
    DeclararPasos(r, {"NUMERO_", "SERIE_", "TIPO_"});
    // The finished products, numbered from 0, rewritten whole.
    r.Detalle(&P::Productos, {"NUMERO_", "SERIE_", "TIPO_"}, "NUM_LIN", TGuardadoDetalle::BorrarEInsertar)
        .DesdePosicion(0)
        .LecturaDetalle<TLineaProductoTerminado>(
            kSelectProductos, "L", "L.NUM_LIN, V.RDB$DB_KEY",
            [](P* p, TLineaProductoTerminado& linea, TIBCustomStatement& fila, bool primera) {
              // The join repeats a product once per property value: a line with three values
              // arrives as three rows, kept together by the NUM_LIN order, and `primera` tells the
              // first of them from the rest.
              p->LeerFilaLineaStock(p->FProductos, linea, fila, primera, TValoresLinea::Stock,
                                    [p, &fila](TLineaProductoTerminado& l, TLecturaLineasStock& lectura) {
                                      l.SetParte(p);
                                      l.LeerFila(fila, lectura.Privada(), lectura.Pagina());
                                    });
            },
            [](P& p) { return p.TerminarLineasStock(); })
        .OrdenVarios<TLineaProductoTerminado>("L.NUM_LIN");
    // The customer is the report's own to read (PedirPropios).
    r.Nombra([](P& p) -> TSerie& { return p.GetSerie(); })
        .Nombra([](P& p) -> TAlmacen& { return p.GetAlmacen(); },
                [](const P& p) { return !p.GetAlmacen().Datos().Almacen.empty(); })
        .Nombra([](P& p) -> TAlmacen& { return p.GetAlmacenDestino(); },
                [](const P& p) { return !p.GetAlmacenDestino().Datos().Almacen.empty(); })
        .Nombra([](P& p) -> TVendedor& { return p.GetVendedor(); },
                [](const P& p) { return !p.GetVendedor().DatosUsuario().Vendedor.empty(); });
    // A resend of a report is the same report: what the client sent of the
    // header, each process with its raw materials, and each product.
    const TGemelo stock{.columnas = {"ARTICULO_", "CONCEPTO", "CANTIDAD"}};
    // Columns left out of these lists do not tell two reports apart: the links, the signature and
    // the cost lines of a process are absent, so a resend that differs just in its delivery note
    // still counts as the same report.
    return r.Gemelo(
        "FECHA", "NUMERO_",
        {.columnas = {"CLIENTE_", "ALMACENORIGEN_", "ALMACENDESTINO_", "VENDEDOR_", "REFERENCIA", "OBSERVACIONES",
                      "COSTETOTAL"},
         .listas = {{.item = &TProceso::DeclaracionPaso(),
                     .gemelo = {.columnas = {"PROCESOFABRICACION_", "OBSERVACIONES"},
                                .listas = {{.item = &TLineaMateriaPrima::Declaracion(), .gemelo = stock}}}},
                    {.item = &TLineaProductoTerminado::Declaracion(), .gemelo = stock}}});
  }();
  return d;
}

// The four objects are created empty at once because the getters dereference their pointers
// without a null check. An absent customer or link is therefore a zero key, never a null pointer.
TParteFabricacion::TParteFabricacion()
    : FAlmacenDestino(std::make_unique<TAlmacen>()),
      FCliente(std::make_unique<TCliente>()),
      FAlbaran(std::make_unique<TAlbaranVenta>()),
      FPresupuesto(std::make_unique<TPresupuesto>()) {
  TDatosParteFabricacion& d = Datos();
  d.Tipo = kTipoDocumento;
  d.Fecha = RelojActual().Now();
  d.AfectaStock = true;
  SetClassName("TParteFabricacion");
  CrearFicheros("FICHERO_PARTEALMACEN");
}

// Defined here because the header only forward-declares the customer, delivery note and quote, and
// unique_ptr needs their complete types to destroy them.
TParteFabricacion::~TParteFabricacion() = default;

std::string TParteFabricacion::GetDescripcion() const { return DescripcionNumerada("Parte de Fabricacion"); }

TLineaProductoTerminado& TParteFabricacion::NuevoProducto() {
  auto linea = std::make_unique<TLineaProductoTerminado>();
  // A product built here gets its report just as one read from the database does in the detail's
  // reader; a line appended straight to Productos() would have to be given it by the caller.
  linea->SetParte(this);
  return FProductos.Agregar(std::move(linea));
}

// Changes memory only; ActualizarAlbaran then writes the new key to the stored row. Passing 0 and
// 0 drops the link, which is stored as three NULLs. The previous object is destroyed, so a
// reference taken earlier from GetAlbaran must not be used afterwards.
void TParteFabricacion::EnlazarAlbaran(std::int32_t serie, std::int32_t numero) {
  auto albaran = std::make_unique<TAlbaranVenta>();
  albaran->GetSerie().Datos().Serie = serie;
  albaran->Datos().Numero = numero;
  FAlbaran = std::move(albaran);
}

// --- Loading -------------------------------------------------------------------------------

void TParteFabricacion::TrasLeerDatos() { Datos().ImporteTotal = Datos().CosteTotal; }

// The customer with its contacts, as the page's memo keeps it.
void TParteFabricacion::PedirPropios(TPaginaDocumentos& pagina) {
  if (FCliente->Datos().Cliente != 0) pagina.Pedir(*FCliente);
}

// Serves both loads: `pagina` is null when a single report is read. The test must stay equal to
// the one in PedirPropios, so that a page is asked beforehand for the same customers that are
// taken from it here.
void TParteFabricacion::CargarPropios(TIBQuery& query, TPaginaDocumentos* pagina) {
  if (FCliente->Datos().Cliente != 0) CargarDePagina(pagina, *FCliente, query);
}

const TDetalle& TParteFabricacion::DetalleProductos() {
  // The detail is recognised by the address of its item declaration, not by a table name or
  // position, so reordering the details does no harm. Removing the products from Declaracion makes
  // this throw.
  for (const TDetalle& d : Declaracion().Detalles())
    if (d.item == &TLineaProductoTerminado::Declaracion()) return d;
  throw std::logic_error("PARTEALMACEN: no declara sus productos");
}

int TParteFabricacion::CargarProductosTerminados(TIBQuery& query) {
  return FProductos.Cargar(query, DetalleProductos(), this, Declaracion().ValoresClave(*this), Variante());
}

// --- Totals --------------------------------------------------------------------------------

void TParteFabricacion::CalcularTotales(TIBQuery&) {
  NotificarCalcularTotales();
  // Both fields take the same sum, the equality that TrasLeerDatos also sets after a header is
  // read. It comes before the products because each takes its share of this figure: with a cost of
  // 200, a product whose IMPUTACIONCOSTE is 25 carries 50.
  Datos().CosteTotal = Datos().ImporteTotal = TProceso::CosteTotalPasos(Procesos());
  for (int i = 0; i < FProductos.GetCount(); ++i) FProductos.GetItem(i).CalcularImportes();
  NotificarCambio();
}

// --- Saving --------------------------------------------------------------------------------

int TParteFabricacion::InsertarLineas(TIBSQL& sql) {
  return FProductos.InsertarTodos(sql, DetalleProductos(), Declaracion().ValoresClave(*this), Variante());
}

int TParteFabricacion::EliminarFilasLineas(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  // Both checks stand before the first delete, so a report read only in part is refused while its
  // stored rows are still intact.
  ExigirLecturaCompleta();
  const TClaveFila clave = Clave(*this);
  const TDeclaracion& valores = TValorLinea::Declaracion();
  // Raw materials keep their property values in the outgoing table and finished products in the
  // incoming one, so both are cleared. Rows go by the document's key, which also reaches those of
  // lines no longer in memory.
  EliminarFilasDocumento(sql, valores.Tabla(static_cast<int>(TTablaValoresLinea::Salida)), clave, true);
  EliminarFilasDocumento(sql, valores.Tabla(static_cast<int>(TTablaValoresLinea::Entrada)), clave, true);
  // The count returned is that of the formula links; the numbers of property values deleted are
  // dropped.
  return EliminarEnlacesFormula(sql, clave);
}

int TParteFabricacion::EliminarLineas(TIBSQL& sql) {
  // The dependent rows go first, while the products they belong to still exist. Their count is
  // ignored, as the caller is told only how many products were deleted.
  EliminarFilasLineas(sql);
  return FProductos.Eliminar(sql, DetalleProductos(), Declaracion().ValoresClave(*this), Variante(), false);
}

int TParteFabricacion::ActualizarAlbaran(TIBSQL& sql) { return EscribirParcial(sql, "ALB_"); }

int TParteFabricacion::ActualizarPresupuesto(TIBSQL& sql) { return EscribirParcial(sql, "PRES_"); }
