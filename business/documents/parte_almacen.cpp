/*
 * Maps the header columns common to the PARTEALMACEN kinds onto the object, each special column
 * with a setter for reading and a getter for writing. The warehouses and the seller pass through
 * as codes only: a read sets the code inside the object the document already holds and touches
 * nothing else in it.
 */
#include "business/documents/parte_almacen.h"

#include "business/catalogue/almacen.h"
#include "business/users/vendedor.h"

namespace {

using P = TParteAlmacen;
using D = TDatosParteAlmacen;

}  // namespace

const TRegistro<TParteAlmacen>& TParteAlmacen::Columnas() {
  using T = TTipoColumna;
  // Built on the first call and kept for the whole run, so the reference returned stays valid for
  // the kinds that include it.
  static const auto f =
      TRegistro<P>::Fragmento()
          .ClaveEntera("NUMERO_", &D::Numero)
          .ClaveEntera("SERIE_", [](auto& p) -> auto& { return p.GetSerie().Datos().Serie; })
          .ClaveEntera("TIPO_", &D::Tipo)
          .FechaHora("FECHA", &D::Fecha)
          .Propia("ALMACENORIGEN_", T::Texto,
                  [](P& p, const TValorCampo& v) { p.GetAlmacen().Datos().Almacen = TextoDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.GetAlmacen().Datos().Almacen; })
          .Propia("ALMACENDESTINO_", T::Texto,
                  [](P& p, const TValorCampo& v) {
                    // Without a destination the stored code is dropped; putting it in the origin
                    // would overwrite what ALMACENORIGEN_ gave.
                    if (TAlmacen* destino = p.AlmacenDestino()) destino->Datos().Almacen = TextoDeValor(v);
                  },
                  [](const P& p) -> TValorCampo {
                    // A count in warehouse "A" therefore writes "A" in both warehouse columns.
                    const TAlmacen* destino = p.AlmacenDestino();
                    return (destino != nullptr ? *destino : p.GetAlmacen()).Datos().Almacen;
                  })
          .Propia("NUMLINEAS", T::Entero,
                  [](P& p, const TValorCampo& v) { p.Datos().NumLineas = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo { return std::int64_t{p.LineasCabecera()}; })
          .FlagSN("STOCK", &D::Stock)
          .Texto("REFERENCIA", &D::Referencia).Largo(60)
          .Propia("VENDEDOR_", T::Texto,
                  [](P& p, const TValorCampo& v) { p.GetVendedor().DatosUsuario().Vendedor = TextoDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.GetVendedor().DatosUsuario().Vendedor; })
          .Doble("COSTETOTAL", &D::CosteTotal)
          .Propia("OBSERVACIONES", T::Texto,
                  [](P& p, const TValorCampo& v) { p.Datos().Observaciones = TextoDeValor(v); },
                  [](const P& p) { return TextoONulo(p.Datos().Observaciones); });
  return f;
}

TParteAlmacen::TParteAlmacen() : FAlmacen(std::make_unique<TAlmacen>()), FVendedor(std::make_unique<TVendedor>()) {}

// Defined here because the header only forward-declares TAlmacen and TVendedor, and unique_ptr
// needs the complete types to delete them.
TParteAlmacen::~TParteAlmacen() = default;
