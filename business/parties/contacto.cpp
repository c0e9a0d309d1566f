/*
 * Maps a contact's fields to columns once and shares that mapping between the customer's and the
 * supplier's form. Each Declaracion hands Declarar its table and a lambda that adds the owner's
 * key, and keeps the result in a static built on first use. Clearing and copying act on the shared
 * person data and on the province and country held by the base class.
 */
#include "business/parties/contacto.h"

#include "business/places/columnas_direccion.h"

template <class T, class Propietario>
TRegistro<T> TContacto::Declarar(TIdentidadObjeto identidad, std::string tabla, Propietario propietario) {
  TRegistro<T> r(std::move(identidad), std::move(tabla));
  // Runs before the other columns are added, so the owner's key precedes NUMEROCONT_ in the
  // register.
  propietario(r);
  // `m` is captured by value because the accessor stays in the register after this call; `r` can
  // be a reference because `texto` is used only in here.
  auto texto = [&r](const char* columna, std::string TDatosContacto::*m) {
    r.Texto(columna, [m](auto& o) -> auto& { return o.DatosContacto().*m; }).Opcional();
  };
  using D = TDatosContacto;
  r.ClaveEntera("NUMEROCONT_", [](auto& o) -> auto& { return o.DatosContacto().NumeroCont; }).Opcional();
  texto("CONTACTO_NOMBRE", &D::Nombre);
  texto("CONTACTO_APELLIDO1", &D::Apellido1);
  texto("CONTACTO_APELLIDO2", &D::Apellido2);
  texto("CONTACTO_NIF", &D::Nif);
  texto("CONTACTO_DIRECCION", &D::Direccion);
  texto("CONTACTO_POBLACION", &D::Poblacion);
  columnas_direccion::Nombre(r, "CONTACTO_PROVINCIA", [](auto& o) -> auto& { return o.DatosContacto().NombreProvincia; },
                             [](auto& o) -> auto& { return o.GetProvincia().Datos().Nombre; });
  texto("CONTACTO_CPOSTAL", &D::CPostal);
  columnas_direccion::Nombre(r, "CONTACTO_PAIS", [](auto& o) -> auto& { return o.DatosContacto().NombrePais; },
                             [](auto& o) -> auto& { return o.GetPais().Datos().Nombre; });
  texto("CONTACTO_TELEFONO1", &D::Telefono1);
  texto("CONTACTO_TELEFONO2", &D::Telefono2);
  texto("CONTACTO_FAX", &D::Fax);
  texto("CONTACTO_EMAIL", &D::Email);
  columnas_direccion::Codigos(r);
  columnas_direccion::Municipio(r, [](auto& o) -> auto& { return o.DatosContacto().Municipio; });
  return r;
}

void TContacto::Limpiar() {
  // Assigning an empty value resets all the person's data, fields added later included; the
  // province and country are not part of it and need their own call.
  FContacto = {};
  LimpiarProvinciaPais();
}

// Copies the person only: the owner's key and the owner pointer belong to the derived classes and
// keep their values.
TContacto& TContacto::Copiar(const TContacto& origen) {
  FContacto = origen.FContacto;
  CopiarProvinciaPais(origen);
  return *this;
}

const TRegistro<TContactoCliente>& TContactoCliente::Declaracion() {
  static const auto d = Declarar<TContactoCliente>({.nombre = "Contacto de cliente"}, "CONTACTOCLI", [](auto& r) {
    r.ClaveEntera(kPropietario, &TDatosContactoCliente::Cliente).Opcional();
  });
  return d;
}

const TRegistro<TContactoProveedor>& TContactoProveedor::Declaracion() {
  static const auto d = Declarar<TContactoProveedor>({.nombre = "Contacto de proveedor"}, "CONTACTOPROV", [](auto& r) {
    // A supplier's key is text, so this is Clave where the customer's integer key uses
    // ClaveEntera.
    r.Clave(kPropietario, &TDatosContactoProveedor::Proveedor).Opcional();
  });
  return d;
}
