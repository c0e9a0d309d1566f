/*
 * Loads, copies and saves a supplier prospect through one column table that serves both reading
 * and writing. The seller and the supplier are separate owned objects, made in the constructor and
 * never replaced, so the accessors dereference them unchecked. Clearing, copying and loading
 * therefore have to reach into them as well as into the record.
 */
#include "business/parties/posible_proveedor.h"

#include "business/core/consulta.h"
#include "business/places/columnas_direccion.h"
#include "business/parties/columnas_tercero.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

const TRegistro<TPosibleProveedor>& TPosibleProveedor::Declaracion() {
  using D = TDatosPosibleProveedor;
  using P = TPosibleProveedor;
  // Built once, on the first call, and shared by every prospect afterwards.
  static const auto d = [] {
    TRegistro<P> r({.nombre = "Posible Proveedor", .codigoEntidad = "POSPRV", .longitudCodigo = 8},
                   "POSIBLEPROVEEDOR");
    r.Clave("POSIBLEPROVEEDOR_", &D::PosibleProveedor)
        .Texto("NOMBRE", &D::Nombre).EsDescripcion()
        .Texto("NIF", &D::Nif)
        .Texto("DIRECCION", &D::Direccion)
        .Texto("POBLACION", &D::Poblacion)
        .Texto("CPOSTAL", &D::CPostal)
        .Texto("PROVINCIA", &D::Provincia)
        .Texto("PAIS", &D::Pais);
    columnas_direccion::Codigos(r);
    r.Texto("TLFFIJO", &D::TlfFijo)
        .Texto("TLFMOVIL", &D::TlfMovil)
        .Texto("FAX", &D::Fax)
        .Texto("EMAIL", &D::Email)
        .Texto("OBSERVACIONES", &D::Observaciones);
    columnas_tercero::Vendedor(r, "VENDEDOR_PRO", [](auto& p) -> auto& { return p.GetVendedor(); })
        .FechaCero("FECHAALTA", &D::FechaAlta)
        .Propia("PROVEEDOR_", TTipoColumna::Codigo,
                [](P& p, const TValorCampo& v) {
                  if (!EsNulo(v)) p.GetProveedor().Datos().Proveedor = TextoDeValor(v);
                },
                [](const P& p) {
                  return declaracion_detail::AValor(p.GetProveedor().Datos().Proveedor, TTipoColumna::Codigo);
                });
    return r;
  }();
  return d;
}

TPosibleProveedor::TPosibleProveedor()
    : FVendedor(std::make_unique<TVendedor>()), FProveedor(std::make_unique<TProveedor>()) {}

TPosibleProveedor::~TPosibleProveedor() = default;

void TPosibleProveedor::TrasLimpiar() {
  Datos().FechaAlta = RelojActual().Now();
  LimpiarProvinciaPais();
  FVendedor->Limpiar();
  FProveedor->Limpiar();
}

TPosibleProveedor& TPosibleProveedor::Copiar(const TPosibleProveedor& origen) {
  if (&origen == this) return *this;
  // The base copies the record; what sits behind the pointers is copied object by object, so the
  // two prospects share no seller or supplier.
  TObjetoDeclarado::Copiar(origen);
  FVendedor->Copiar(*origen.FVendedor);
  FProveedor->Copiar(*origen.FProveedor);
  CopiarProvinciaPais(origen);
  return *this;
}

int TPosibleProveedor::Consultar(TIBQuery& query) {
  // A code longer than the column matches no row.
  TConsulta("SELECT * FROM POSIBLEPROVEEDOR WHERE ").TextoIgual("posibleproveedor_", Datos().PosibleProveedor).Abrir(query);
  const int filas = query.RecordCount();
  if (filas > 0) {
    query.First();
    // The reader skips a NULL PROVEEDOR_. Without this, an object that last held a prospect turned
    // into supplier P1 would show P1 for the next prospect too, and an update would store it.
    FProveedor->Limpiar();
    LeerDeDataSet(query);
    SetNuevo(false);
    SetModificado(false);
  }
  query.Close();
  return filas;
}

int TPosibleProveedor::Insertar(TIBSQL& sql) {
  // The record keeps the time of day too, although the column stores only the date.
  Datos().FechaAlta = RelojActual().Now();
  return TObjetoDeclarado::Insertar(sql);
}
