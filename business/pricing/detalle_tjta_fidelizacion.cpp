/*
 * Reads, inserts and copies one points rule of a loyalty-card type. The article, subfamily and
 * brand are separate owned objects whose presence carries meaning: a code that is not NULL creates
 * one on reading, and a missing one is written back as NULL. The card type is only pointed to, and
 * it supplies the key when the rule is inserted.
 */
#include "business/pricing/detalle_tjta_fidelizacion.h"

#include <cmath>
#include <exception>

#include "business/catalogue/articulo.h"
#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/objeto_gestion.h"
#include "business/pricing/tipo_tarjeta_fidelizacion.h"

namespace {

// Makes a new object, so two rules never share an article, subfamily or brand; no object gives no
// object.
template <class T>
std::unique_ptr<T> CopiaDe(const std::unique_ptr<T>& origen) {
  if (!origen) return nullptr;
  auto copia = std::make_unique<T>();
  copia->Copiar(*origen);
  return copia;
}

// A code, NULL without its object.
void EnlazarCodigo(TParam& p, const std::string* codigo) {
  // Only a missing object gives NULL: one with an empty code binds the empty text.
  if (codigo == nullptr)
    p.Clear();
  else
    p.SetAsString(*codigo);
}

// Only the whole days count: 0.75 has day 0 and is written as NULL, while 45000.75 is bound as a
// date.
void EnlazarFecha(TParam& p, TDateTime fecha) {
  if (std::trunc(fecha) == 0)
    p.Clear();
  else
    p.SetAsDate(fecha);
}

}  // namespace

TDetalleTjtaFidelizacion::TDetalleTjtaFidelizacion() = default;

// Constructor and destructor are defined here because the header only declares the owned classes,
// and unique_ptr needs their full definition to delete them.
TDetalleTjtaFidelizacion::~TDetalleTjtaFidelizacion() = default;

// The previous article is destroyed, so a pointer or reference obtained to it earlier is no longer
// valid. The same holds for SetSubFamilia and SetMarca.
TArticulo& TDetalleTjtaFidelizacion::SetArticulo(const std::string& codigo, const std::string& nombre) {
  FArticulo = std::make_unique<TArticulo>();
  FArticulo->Datos().Articulo = codigo;
  FArticulo->Datos().Nombre = nombre;
  return *FArticulo;
}

TSubFamilia& TDetalleTjtaFidelizacion::SetSubFamilia(const std::string& codigo, const std::string& nombre) {
  FSubFamilia = std::make_unique<TSubFamilia>();
  FSubFamilia->Datos().SubFamilia = codigo;
  FSubFamilia->Datos().Nombre = nombre;
  return *FSubFamilia;
}

TMarca& TDetalleTjtaFidelizacion::SetMarca(const std::string& codigo, const std::string& nombre) {
  FMarca = std::make_unique<TMarca>();
  FMarca->Datos().Marca = codigo;
  FMarca->Datos().Nombre = nombre;
  return *FMarca;
}

// A NULL code leaves the object already held as it is. The objects are read before the figures, so
// a failure on a later column returns false with the new objects in place.
bool TDetalleTjtaFidelizacion::LeerDeDataSet(TIBCustomStatement& dataset) {
  try {
    if (const TField& c = dataset.FieldByName("FIDE_TT_ARTICULO_"); !c.IsNull())
      SetArticulo(c.AsString(), dataset.FieldByName("NOMBRE_ART").AsString());
    if (const TField& c = dataset.FieldByName("FIDE_TT_SUBFAMILIA_"); !c.IsNull())
      SetSubFamilia(c.AsString(), dataset.FieldByName("NOMBRE_SUBF").AsString());
    if (const TField& c = dataset.FieldByName("FIDE_TT_MARCA_"); !c.IsNull())
      SetMarca(c.AsString(), dataset.FieldByName("NOMBRE_MARCA").AsString());
    FDatos.PtosAcum = dataset.FieldByName("FIDE_TT_PTOS_ACUM").AsInteger();
    FDatos.ImpAcum = dataset.FieldByName("FIDE_TT_IMP_ACUM").AsDouble();
    FDatos.Inicio = dataset.FieldByName("FIDE_TT_INICIO").AsDateTime();
    FDatos.Fin = dataset.FieldByName("FIDE_TT_FIN").AsDateTime();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TDetalleTjtaFidelizacion::Insertar(TIBSQL& sql) const {
  if (FTipoTarjeta == nullptr) return 0;
  sql.Close();
  sql.SQL().SetText(
      "INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_SUBFAMILIA_, FIDE_TT_MARCA_, "
      "FIDE_TT_INICIO, FIDE_TT_FIN, FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) VALUES (:FIDE_TT_TIPO_, :FIDE_TT_ARTICULO_, "
      ":FIDE_TT_SUBFAMILIA_, :FIDE_TT_MARCA_, :FIDE_TT_INICIO, :FIDE_TT_FIN, :FIDE_TT_PTOS_ACUM, :FIDE_TT_IMP_ACUM)");
  // The number is taken from the type at this moment, so the type must have its own before its
  // rules are inserted.
  sql.ParamByName("FIDE_TT_TIPO_").SetAsInteger(FTipoTarjeta->Datos().Tipo);
  EnlazarCodigo(sql.ParamByName("FIDE_TT_ARTICULO_"), FArticulo ? &FArticulo->Datos().Articulo : nullptr);
  EnlazarCodigo(sql.ParamByName("FIDE_TT_SUBFAMILIA_"), FSubFamilia ? &FSubFamilia->Datos().SubFamilia : nullptr);
  EnlazarCodigo(sql.ParamByName("FIDE_TT_MARCA_"), FMarca ? &FMarca->Datos().Marca : nullptr);
  EnlazarFecha(sql.ParamByName("FIDE_TT_INICIO"), FDatos.Inicio);
  EnlazarFecha(sql.ParamByName("FIDE_TT_FIN"), FDatos.Fin);
  sql.ParamByName("FIDE_TT_PTOS_ACUM").SetAsInteger(FDatos.PtosAcum);
  sql.ParamByName("FIDE_TT_IMP_ACUM").SetAsDouble(FDatos.ImpAcum);
  return EjecutarSentencia(sql);
}

void TDetalleTjtaFidelizacion::Copiar(const TDetalleTjtaFidelizacion& origen) {
  // Copying a rule onto itself would replace its objects and invalidate the pointers handed out to
  // them.
  if (&origen == this) return;
  FArticulo = CopiaDe(origen.FArticulo);
  FSubFamilia = CopiaDe(origen.FSubFamilia);
  FMarca = CopiaDe(origen.FMarca);
  FDatos = origen.FDatos;
}
