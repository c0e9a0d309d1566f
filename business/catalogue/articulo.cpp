/*
 * Builds, clears and copies an article together with the objects around it, and binds the
 * classification codes its stock rows store. Owned lists and objects are emptied or refilled with
 * copies, while held ones (subfamily, family, VAT, unit, supplier) belong to FObjetos and are
 * copied in place or unlinked. The supplier is built late: while FProveedorPendiente is set, its
 * code may wait in FObjetos, and ProveedorConstruido lets other methods look without building it.
 * A copy goes from Copiar through the base class to CopiarObjetos, then CopiarRetenidos.
 */
#include "business/catalogue/articulo.h"

#include "business/catalogue/alergeno.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/codigo_barras.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/ref_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/catalogue/subfamilia.h"
#include "business/parties/proveedor.h"
#include "business/catalogue/impresora.h"
#include "business/catalogue/monitor_cocina.h"
#include "business/pricing/oferta.h"
#include "business/pricing/tasa.h"
#include "platform/rtl/clock.h"

namespace {

// Copies the source's object into the article's held one, attaching the holder's
// object when the link was cleared; without the source's object the link is
// cleared (the object stays its holder's).
template <class T>
void CopiarRetenido(T*& propio, const T* origen, T* delTenedor) {
  if (origen == nullptr) {
    propio = nullptr;
    return;
  }
  // Brings back a link that an earlier copy dropped. With no holder's object either, propio stays
  // null and nothing is copied.
  if (propio == nullptr) propio = delTenedor;
  if (propio != nullptr) propio->Copiar(*origen);
}

// Refills `destino` with copies of the items of `origen`.
template <class T>
void CopiarLista(TListaPropia<T>& destino, const TListaPropia<T>& origen) {
  // Emptied first, so destino and origen must be different lists; the self test in Copiar ensures
  // that for an article's own.
  destino.Limpiar();
  for (const auto& item : origen) destino.Agregar(std::make_unique<T>()).Copiar(*item);
}

// A classification code as its column stores it: NULL when empty, or 0 or less.
template <class V>
void EnlazarCodigo(TIBCustomStatement& sentencia, const char* parametro, const V& valor, TTipoColumna tipo) {
  if (TParam* p = sentencia.FindParam(parametro)) EnlazarCampo(*p, declaracion_detail::AValor(valor, tipo), tipo);
}

}  // namespace

TArticulo::TArticulo() {
  CrearFicheros("FICHERO_ARTICULO");
  Datos().FechaAlta = RelojActual().Now();
  // The breakdown set points back to its article, so this is repeated after every copy of the set
  // in CopiarObjetos.
  FDesgloses.SetArticulo(this);
}

TArticulo::~TArticulo() = default;

TProveedor* TArticulo::GetProveedor() const {
  // Const callers can trigger the build, which is why both members are mutable. Once the mark is
  // dropped, later calls return the link directly, and a null link then means there is no
  // supplier.
  if (FProveedorPendiente) {
    FProveedor = &FObjetos->Proveedor();
    FProveedorPendiente = false;
  }
  return FProveedor;
}

TProveedor* TArticulo::ProveedorConstruido() const {
  // While pending, the holder's supplier is linked if it already exists, and null is returned if
  // not. When not pending, the link is returned as it stands, null or not.
  return FProveedorPendiente && !FObjetos->ProveedorConstruido() ? nullptr : GetProveedor();
}

std::string TArticulo::CodigoProveedor() const {
  // A built supplier answers with its own code, a pending one with the code waiting in the holder,
  // and an article with neither gives an empty string.
  if (const TProveedor* p = ProveedorConstruido()) return p->Datos().Proveedor;
  return FProveedorPendiente ? FObjetos->FCodigoProveedor : std::string();
}

void TArticulo::SetCodigoProveedor(std::string codigo) {
  if (TProveedor* p = ProveedorConstruido())
    p->Datos().Proveedor = std::move(codigo);
  else if (FProveedorPendiente)
    FObjetos->FCodigoProveedor = std::move(codigo);
}

void TArticulo::Limpiar() {
  // Taken before the base class resets the record, because some of its fields are put back below.
  const TDatosArticulo anterior = Datos();
  TObjetoDeclarado::Limpiar();
  TDatosArticulo& d = Datos();
  d.ColorBoton = anterior.ColorBoton;
  d.Fuente = anterior.Fuente;
  d.IncPrecio = anterior.IncPrecio;
  d.Perfil = anterior.Perfil;
  // A single clock reading serves both fields, so they are equal after a clear.
  d.FechaAlta = d.TimeUpdate = RelojActual().Now();

  // ProveedorConstruido avoids building a supplier just to empty it. It also settles the mark: an
  // existing supplier is linked and cleared here, so the mark tested next is set only for one not
  // built yet.
  for (TObjetoGestion* retenido : std::initializer_list<TObjetoGestion*>{FSubFamilia, FFamilia, FIva, FMagnitud,
                                                                         ProveedorConstruido()})
    if (retenido != nullptr) retenido->Limpiar();
  if (FProveedorPendiente) {
    FObjetos->FCodigoProveedor.clear();
    // Remembers that the clear came before the supplier existed; CopiarRetenidos carries this
    // along with the code.
    FObjetos->FProveedorLimpiado = true;
  }
  FIvaCompra.Limpiar();
  FMarca.Limpiar();
  FAlmacenes.Limpiar();
  FCodigosBarras.Limpiar();
  FOfertas.Limpiar();
  FRefsProveedor.Limpiar();
  FPropiedades.Limpiar();
  FDesgloses.Limpiar();
  FTasa.reset();
  FExtras.Limpiar();
  FGruposExtra.Limpiar();
  FImpresoras.Limpiar();
  FMonitoresCocina.Limpiar();
  LimpiarEnteros();
  MarcarLimpio();
}

TArticulo& TArticulo::Copiar(const TArticulo& origen) {
  if (&origen == this) return *this;  // clearing the lists first would lose them
  // The base copy replaces the record, so the fields this article must keep are saved first and
  // restored after it.
  const TDatosArticulo propios = Datos();
  TObjetoDeclarado::Copiar(origen);
  TDatosArticulo& d = Datos();
  d.Fuente = propios.Fuente;
  d.IvaIncPrecios = propios.IvaIncPrecios;
  d.IvaIncPreciosCompras = propios.IvaIncPreciosCompras;
  d.RecIncPrecios = propios.RecIncPrecios;
  d.RecIncPreciosCompras = propios.RecIncPreciosCompras;
  d.IncPrecio = propios.IncPrecio;
  d.Perfil = propios.Perfil;
  return *this;
}

TArticulo& TArticulo::CopiarDeFila(const TArticulo& leido) {
  Copiar(leido);
  // Copiar keeps the destination's own font, so the row's font is set afterwards.
  Datos().Fuente = leido.Datos().Fuente;
  // Cleared before the test, so a source without a reading error does not leave an older one here.
  LimpiarErrorLectura();
  if (!leido.GetErrorLectura().empty()) MarcarErrorLectura(leido.GetErrorLectura());
  SetNuevo(leido.GetNuevo());
  SetModificado(leido.GetModificado());
  SetCargado(leido.GetCargado());
  return *this;
}

void TArticulo::CopiarRetenidos(const TArticulo& origen) {
  CopiarRetenido(FSubFamilia, origen.FSubFamilia, FObjetos ? &FObjetos->SubFamilia() : nullptr);
  // After this call FFamilia is non-null only if the source has a family; the last step of this
  // method relies on that when it dereferences origen.FFamilia.
  CopiarRetenido(FFamilia, origen.FFamilia, FObjetos ? &FObjetos->Familia() : nullptr);
  CopiarRetenido(FIva, origen.FIva, FObjetos ? &FObjetos->Iva() : nullptr);
  FIvaCompra.Copiar(origen.FIvaCompra);
  CopiarRetenido(FMagnitud, origen.FMagnitud, FObjetos ? &FObjetos->Magnitud() : nullptr);
  // A supplier neither side has built yet is carried as its code: it is built,
  // as the source's would be, when first asked for.
  if (origen.FProveedorPendiente && !origen.FObjetos->ProveedorConstruido() && FObjetos &&
      !FObjetos->ProveedorConstruido()) {
    FObjetos->FCodigoProveedor = origen.FObjetos->FCodigoProveedor;
    FObjetos->FProveedorLimpiado = origen.FObjetos->FProveedorLimpiado;
    // Dropping the link and marking it pending makes the next GetProveedor take the supplier from
    // this article's own holder, not from the source's.
    FProveedor = nullptr;
    FProveedorPendiente = true;
  } else {
    // Reached when either side's supplier is built, when the source has nothing pending, or when
    // this article has no holder.
    CopiarProveedor(origen);
  }
  // A subfamily without its own family gets the holder's, with the source's family.
  if (FFamilia != nullptr && FSubFamilia != nullptr && FSubFamilia->GetFamilia() == nullptr && FObjetos != nullptr)
    FObjetos->FamiliaSubFamilia().Copiar(*origen.FFamilia);
}

void TArticulo::CopiarProveedor(const TArticulo& origen) {
  const TProveedor* proveedor = origen.GetProveedor();
  // Settles this side's pending supplier first, so that the copy is made into the holder's object.
  if (proveedor != nullptr) GetProveedor();
  // Without a source supplier the mark must go too; otherwise the link would be nulled and the
  // next GetProveedor would bring the holder's supplier back.
  FProveedorPendiente = false;
  CopiarRetenido(FProveedor, proveedor, FObjetos ? &FObjetos->Proveedor() : nullptr);
}

void TArticulo::CopiarObjetos(const TArticulo& origen) {
  CopiarRetenidos(origen);
  FPropiedades.Copiar(origen.FPropiedades);

  // The owner is set after the copy: a row that already named this article would
  // copy the source article into it again.
  FAlmacenes.Limpiar();
  for (const auto& fila : origen.FAlmacenes) {
    TAlmacen& copia = FAlmacenes.Agregar(std::make_unique<TAlmacen>());
    // The new row has no article yet, so TAlmacen::CopiarObjetos stops at its null test after
    // copying the province and country.
    copia.Copiar(*fila);
    copia.SetArticulo(this);
  }

  FDesgloses.Copiar(origen.FDesgloses);
  FDesgloses.SetArticulo(this);

  // Dropped even when the source has no fee, so an old one does not survive the copy.
  FTasa.reset();
  if (origen.FTasa) CrearTasa().Copiar(*origen.FTasa);

  CopiarLista(FExtras, origen.FExtras);
  CopiarLista(FGruposExtra, origen.FGruposExtra);
  CopiarLista(FImpresoras, origen.FImpresoras);
  CopiarLista(FMonitoresCocina, origen.FMonitoresCocina);
  CopiarLista(FAlergenos, origen.FAlergenos);

  FMarca.Copiar(origen.FMarca);
  CopiarEnteros(origen);
}

TTasa& TArticulo::CrearTasa() {
  // Replaces any fee already held, so references and pointers to the earlier one stop being valid.
  FTasa = std::make_unique<TTasa>();
  return *FTasa;
}

void TArticulo::LiberarTasa() { FTasa.reset(); }

int TArticulo::LimpiarAlmacenes() { return FAlmacenes.Limpiar(); }
int TArticulo::LimpiarCodigosBarras() { return FCodigosBarras.Limpiar(); }
int TArticulo::LimpiarOfertas() { return FOfertas.Limpiar(); }
int TArticulo::LimpiarRefsProveedor() { return FRefsProveedor.Limpiar(); }
int TArticulo::LimpiarExtras() { return FExtras.Limpiar(); }
int TArticulo::LimpiarGruposExtra() { return FGruposExtra.Limpiar(); }
int TArticulo::LimpiarImpresoras() { return FImpresoras.Limpiar(); }
int TArticulo::LimpiarMonitoresCocina() { return FMonitoresCocina.Limpiar(); }
int TArticulo::LimpiarAlergenos() { return FAlergenos.Limpiar(); }

bool TArticulo::ExisteEnAlmacen(TIBQuery& query, const std::string& almacen) const {
  // Needs only a warehouse code, where TAlmacen::ExisteArtAlmacen needs a warehouse linked to its
  // article. The query is closed again before returning, so the caller can reuse it.
  query.Close();
  query.SQL().SetText("SELECT articulo_ FROM ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND AA.ALMACEN_ = :almacen_");
  query.ParamByName("articulo_").SetAsString(Datos().Articulo);
  query.ParamByName("almacen_").SetAsString(almacen);
  query.Open();
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

void TArticulo::EnlazarClasificacion(TIBCustomStatement& sentencia) const {
  const std::string sinCodigo;
  // The familia_ code comes from the subfamily's family, not from FFamilia: an article in family A
  // whose subfamily belongs to B binds B, and one without a subfamily binds NULL.
  // TAlmacen::EnlazarFila depends on this for the stock row.
  const TFamilia* familiaSubFamilia = FSubFamilia != nullptr ? FSubFamilia->GetFamilia() : nullptr;
  EnlazarCodigo(sentencia, "magnitud_", FMagnitud ? FMagnitud->Datos().Magnitud : sinCodigo, TTipoColumna::Codigo);
  // A missing VAT gives 0, which is bound as NULL; a code of 2 is bound as 2.
  EnlazarCodigo(sentencia, "iva_", FIva ? FIva->Datos().Iva : 0, TTipoColumna::CodigoEntero);
  EnlazarCodigo(sentencia, "subfamilia_", FSubFamilia ? FSubFamilia->Datos().SubFamilia : sinCodigo,
                TTipoColumna::Codigo);
  EnlazarCodigo(sentencia, "familia_", familiaSubFamilia ? familiaSubFamilia->Datos().Familia : sinCodigo,
                TTipoColumna::Codigo);
}
