// What the orders and quotes of both sides share: the header re-read, the amount
// still to be served, the served state as stored, and taking over lines of
// another document.
#include <string>

#include "business/core/bloqueo.h"
#include "business/documents/documento_almacen.h"

// Selects by the key held in memory, so series and number must be set beforehand. LeerFilaCabecera
// is virtual, which lets a kind read more of the row than the declaration names.
int TDocumentoAlmacen::ConsultarCabecera(TIBQuery& query) {
  query.Close();
  const TDeclaracionDocumento& d = Declarada("ConsultarCabecera");
  query.SQL().SetText(d.SqlConsultar(Variante()));
  d.Enlazar(*this, query);
  query.Open();
  const int encontrados = query.IsEmpty() ? 0 : 1;
  if (encontrados > 0) LeerFilaCabecera(query);
  query.Close();
  // Both flags are cleared even when no row was found; only the returned 0 tells the caller that
  // the document is not stored.
  SetNuevo(false);
  SetModificado(false);
  return encontrados;
}

double TDocumentoAlmacen::ImportePendiente(TIBQuery& query) {
  const TDatosDocumentoAlmacen& d = Datos();
  if (d.Servido == 0) return d.ImporteTotal;
  // Decided on the served state in memory, so that must be current; only state 2 goes on to read
  // the stored lines.
  if (d.Servido != 2) return 0;
  query.Close();
  query.SQL().SetText(std::string("SELECT L.CANTIDAD, L.CANT_SERVIDA, L.IMPORTETOTAL, L.IMPORTEIVA, L.IMPORTERECARGO FROM ") +
                      (Lado() == TLado::Venta ? "LINEASALIDA" : "LINEAENTRADA") +
                      " L\nWHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_");
  query.ParamByName("TIPO_").SetAsInteger(d.Tipo);
  query.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
  query.ParamByName("NUMERO_").SetAsInteger(d.Numero);
  query.Open();
  double pendiente = 0;
  for (; !query.Eof(); query.Next()) {
    const double cantidad = query.FieldByName("CANTIDAD").AsDouble();
    const double porServir = cantidad - query.FieldByName("CANT_SERVIDA").AsDouble();
    // An overserved line adds nothing instead of lowering the sum, and quantity 0 must not reach
    // the division below.
    if (porServir <= 0 || cantidad == 0) continue;
    // With 10 ordered, 4 served, total 100 and VAT 21, this adds 6 * 121 / 10 = 72.6.
    pendiente += porServir *
                 (query.FieldByName("IMPORTETOTAL").AsDouble() + query.FieldByName("IMPORTEIVA").AsDouble() +
                  query.FieldByName("IMPORTERECARGO").AsDouble()) /
                 cantidad;
  }
  query.Close();
  return pendiente;
}

TLineaAlmacen& TDocumentoAlmacen::AgregarEnlazada(TLineaAlmacen& origen) {
  auto nueva = std::make_unique<TLineaAlmacen>();
  nueva->Copiar(origen);
  VincularLinea(*nueva);
  TLineaAlmacen& agregada = Lineas().Agregar(std::move(nueva));
  // Taken after the append, so the third line gets number 2.
  agregada.Datos().NumLin = Lineas().GetCount() - 1;
  agregada.SetLineaEnlazada(&origen);
  origen.SetLineaEnlazada(&agregada);
  return agregada;
}

TLineaAlmacen& TDocumentoAlmacen::PedirLinea(TLineaAlmacen& linea, double cantidad) {
  TLineaAlmacen& pedida = AgregarEnlazada(linea);
  // Asking 3 of a line of 10 with 4 ordered gives a copy of 3 and leaves the source at 7; its
  // Pedido flag and stored row are untouched here.
  pedida.Datos().Cantidad = pedida.Datos().CantPedida = cantidad;
  linea.Datos().CantPedida += cantidad;
  return pedida;
}

void TDocumentoAlmacen::PedirPendientes(TDocumentoAlmacen& origen, TIBQuery& query, TIBSQL& sql, bool conReferencias) {
  for (int i = 0; i < origen.Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = origen.Lineas().GetItem(i);
    if (linea.Datos().Pedido == 1) continue;
    linea.CargarImagen(query);
    auto nueva = std::make_unique<TLineaAlmacen>();
    // Copied before the reload, so the copy keeps the line as it stood with its picture; its
    // quantities are replaced below.
    nueva->Copiar(linea);
    linea.Consultar(query, conReferencias);
    VincularLinea(*nueva);
    TDatosLineaAlmacen& o = linea.Datos();
    // Worked out from the reloaded line: with quantity 10 and 4 ordered, 6 are pending, the source
    // rises to 10 and is marked ordered, and the copy orders 6.
    const double pendiente = o.Cantidad - o.CantPedida;
    TLineaAlmacen& pedida = Lineas().Agregar(std::move(nueva));
    pedida.Datos().NumLin = Lineas().GetCount() - 1;
    pedida.SetLineaEnlazada(&linea);
    linea.SetLineaEnlazada(&pedida);
    o.CantPedida += pendiente;
    if (o.CantPedida >= o.Cantidad) o.Pedido = 1;
    pedida.Datos().CantPedida = pedida.Datos().Cantidad = pendiente;
    linea.SumarCantPedida(sql, pendiente);
  }
  // Runs once after the loop, when every new line has its number.
  EscribirEnlaces(sql);
}
