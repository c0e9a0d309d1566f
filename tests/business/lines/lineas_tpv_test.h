// Helpers of the sale-line tests: point-of-sale owners with their shift's cash
// register and customer, and lines with articles, breakdowns, set menus and extras
// built in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/subfamilia.h"
#include "business/invoices/factura_tpv.h"
#include "business/lines/linea_venta.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/pos/ticket.h"
#include "business/documents/caja.h"

namespace lineas_tpv_test {

// Cash register 3 of series 1, customer 7.
constexpr std::int32_t kCaja = 3;
constexpr std::int32_t kSerie = 1;
constexpr std::int32_t kCliente = 7;

template <class D>
void PrepararDueno(D& d, std::int32_t numero) {
  d.Datos().Numero = numero;
  d.GetTurno().GetCaja().Datos().Caja = kCaja;
  d.GetTurno().GetCaja().GetSerie().Datos().Serie = kSerie;
  d.GetCliente().Datos().Cliente = kCliente;
}

// Ticket 25 with temporary number 900 and parked copy 41 (series 2, register 5).
inline std::unique_ptr<TTicket> Ticket(std::int32_t numero = 25) {
  auto t = std::make_unique<TTicket>();
  PrepararDueno(*t, numero);
  t->SetNumeroTemporal(900);
  t->SetClaveAparcado(TClaveAparcado{41, 2, 5});
  return t;
}

inline std::unique_ptr<TFacturaTPV> Factura(std::int32_t numero = 25) {
  auto f = std::make_unique<TFacturaTPV>();
  PrepararDueno(*f, numero);
  return f;
}

// The article fields a stored row reads.
inline void Articulo(TArticulo& a, const std::string& codigo, const std::string& nombre) {
  a.Datos().Articulo = codigo;
  a.Datos().Nombre = nombre;
  a.Datos().PrecioCoste = 2.5;
  a.Datos().Factor = 1;
  if (a.GetMagnitud()) a.GetMagnitud()->Datos().Magnitud = "U";
  if (a.GetIva()) a.GetIva()->Datos().Iva = 1;
  if (a.GetSubFamilia()) a.GetSubFamilia()->Datos().SubFamilia = "BEB";
  if (a.GetFamilia()) a.GetFamilia()->Datos().Familia = "BAR";
  if (a.GetProveedor()) a.GetProveedor()->Datos().Proveedor = "P1";
}

// A selected breakdown of the article with one value per (property, value) pair.
inline TDesglose& Desglose(TArticulo& a, int numero, const std::vector<std::pair<std::string, std::string>>& valores) {
  auto d = std::make_unique<TDesglose>();
  d->Datos().Desglose = numero;
  d->Datos().Factor = 12;
  for (const auto& [propiedad, valor] : valores) {
    auto v = std::make_unique<TValorPropiedad>();
    v->CrearPropiedad().Datos().Propiedad = propiedad;
    v->Datos().Valor = valor;
    v->Datos().Descripcion = "Valor " + valor;
    d->AgregarValor(std::move(v));
  }
  TDesglose& desglose = a.GetDesgloses().Agregar(std::move(d));
  desglose.SetNuevo(false);
  a.GetDesgloses().Seleccionar(numero);
  return desglose;
}

// An extra of article `codigo`, or a comment extra when `codigo` is empty.
inline TExtraArticulo& Extra(TArticulo& a, const std::string& codigo, const std::string& texto) {
  TExtraArticulo& e = codigo.empty() ? a.NuevoComentarioExtra() : a.NuevoExtra();
  if (codigo.empty())
    e.GetComentario()->Texto = texto;
  else
    Articulo(*e.GetArticulo(), codigo, texto);
  e.Datos().Factor = 2;
  e.Datos().IncExtra = 0.5;
  e.Datos().GrupoExtra = "SALSAS";
  return e;
}

// A set menu of `grupos` courses ("Primeros", "Segundos", …) of `platos` dishes
// each (P<g><j>), each dish 2 per menu.
inline std::unique_ptr<TMenuTPV> Menu(int grupos, int platos) {
  static const char* nombres[] = {"Primeros", "Segundos", "Postres"};
  auto m = std::make_unique<TMenuTPV>();
  for (int g = 0; g < grupos; ++g) {
    TGrupo& grupo = m->NuevoGrupo();
    grupo.Datos().Grupo = nombres[g];
    for (int j = 0; j < platos; ++j) {
      TArticulo& plato = grupo.NuevoArticulo();
      Articulo(plato, "P" + std::to_string(g) + std::to_string(j), "Plato " + std::to_string(g) + std::to_string(j));
      plato.Datos().Cantidad = 2;
      plato.Datos().IncPrecio = 1.5;
    }
  }
  return m;
}

// A new line of the document: article `codigo` at NUM_LIN `numLin`, quantity 1.
template <class D>
TLineaVenta& Linea(D& documento, const std::string& codigo, int numLin) {
  TLineaVenta& l = documento.GetLineas()->Agregar(std::make_unique<TLineaVenta>());
  l.SetDocumento(&documento);
  Articulo(l.GetArticulo(), codigo, "Línea " + codigo);
  l.Datos().Concepto = "Línea " + codigo;
  l.Datos().Cantidad = 1;
  l.Datos().Precio = 10;
  l.Datos().Base = 10;
  l.Datos().NumLin = numLin;
  l.GetVendedor().DatosUsuario().Vendedor = "V1";
  return l;
}

}  // namespace lineas_tpv_test
