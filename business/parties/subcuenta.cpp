/*
 * Maps a sub-account's row to its own texts and to the objects it embeds, and loads its customer
 * after it. Reading a row sets the customer's number in FCliente; the hooks that follow build the
 * customer from that number and load it, singly or for a whole page.
 */
#include "business/parties/subcuenta.h"

#include "business/parties/cliente.h"
#include "business/places/columnas_direccion.h"

const TRegistro<TSubcuenta>& TSubcuenta::Declaracion() {
  using D = TDatosSubcuenta;
  using S = TSubcuenta;
  // Built in a lambda because the chain has to stop: the columnas_direccion helpers take the
  // declaration by reference and add their columns between its parts.
  static const auto d = [] {
    TRegistro<S> r({.nombre = "Subcuenta"}, "SUBCUENTA");
    r.ClaveEntera(kPropietario, [](auto& s) -> auto& { return s.NumeroCliente(); }).Opcional()
        .ClaveEntera("NUMERO", &D::Numero).Opcional()
        .Texto("REFERENCIA", &D::Referencia).Opcional()
        .Texto("DESCRIPCION", &D::Descripcion).Opcional().EsDescripcion()
        .Texto("NIF", &D::Nif).Opcional()
        .Texto("DIRECCION", &D::Direccion).Opcional()
        .Texto("POBLACION", &D::Poblacion).Opcional()
        .Texto("CPOSTAL", &D::CPostal).Opcional();
    // Writing takes the name from the embedded province, so a change made only to NombreProvincia
    // is not saved.
    columnas_direccion::Nombre(r, "PROVINCIA", [](auto& s) -> auto& { return s.Datos().NombreProvincia; },
                               [](auto& s) -> auto& { return s.GetProvincia().Datos().Nombre; });
    columnas_direccion::Nombre(r, "PAIS", [](auto& s) -> auto& { return s.Datos().NombrePais; },
                               [](auto& s) -> auto& { return s.GetPais().Datos().Nombre; });
    columnas_direccion::Codigos(r);
    columnas_direccion::Municipio(r, [](auto& s) -> auto& { return s.Datos().Municipio; });
    r.Texto("TLFFIJO", &D::TlfFijo).Opcional()
        .Texto("TLFMOVIL", &D::TlfMovil).Opcional()
        .Texto("FAX", &D::Fax).Opcional()
        .Texto("EMAIL", &D::Email).Opcional()
        .Propia("OBSERVACIONES", TTipoColumna::Texto,
                [](S& s, const TValorCampo& v) {
                  if (!EsNulo(v)) s.Datos().Observaciones = TextoDeValor(v);
                },
                [](const S& s) { return TValorCampo(s.Datos().Observaciones); })
        .Opcional()
        .Texto("EAN13", &D::Ean13).Opcional()
        .Propia("RUTA_", TTipoColumna::Codigo,
                [](S& s, const TValorCampo& v) {
                  // Only the code comes from this row; the route's description is not read here. A
                  // NULL leaves the code already held.
                  if (!EsNulo(v)) s.FRuta.Datos().Ruta = TextoDeValor(v);
                },
                [](const S& s) { return declaracion_detail::AValor(s.FRuta.Datos().Ruta, TTipoColumna::Codigo); })
        .Opcional()
        .Doble("SCLONGITUD", &D::Longitud).Opcional()
        .Doble("SCLATITUD", &D::Latitud).Opcional();
    return r;
  }();
  return d;
}

TSubcuenta::TSubcuenta() = default;

TSubcuenta::~TSubcuenta() = default;

void TSubcuenta::TrasLimpiar() {
  FRuta.Limpiar();
  LimpiarProvinciaPais();
}

// The route's description, the customer and the document link stay as the target had them.
void TSubcuenta::CopiarObjetos(const TSubcuenta& origen) {
  FRuta.Datos().Ruta = origen.FRuta.Datos().Ruta;
  CopiarProvinciaPais(origen);
}

// Reuses the caller's query, so the sub-account's row is no longer available in it afterwards.
void TSubcuenta::TrasConsultar(TIBQuery& query) { FCliente.Get().Consultar(query); }

void TSubcuenta::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  std::vector<TObjetoGestion*> clientes;
  // Two sub-accounts of one customer put two separate objects in the list, since each holds its
  // own.
  for (TObjetoGestion* o : encontrados) clientes.push_back(&static_cast<TSubcuenta*>(o)->GetCliente());
  ConsultarPagina(query, clientes);
}
