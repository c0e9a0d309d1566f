/*
 * Turns the lines of a document into price rows of the customer's tariff. CrearTarifasCliente
 * locks and loads the customer, then either updates the tariff it has or creates one, all in one
 * transaction. Both ways derive a key from each line with ClaveDe and fill the row with Rellenar.
 * The entry `entrada` carries the tariff number throughout and is reused from row to row, so its
 * contents depend on the step before.
 */
#include "methods/tarifas_cliente.h"

#include <algorithm>
#include <memory>
#include <string>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/conjunto_propiedades.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/subfamilia.h"
#include "business/documents/documento_almacen.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/pricing/tabla_descuentos.h"
#include "business/pricing/tarifa_venta.h"
#include "methods/llamada.h"
#include "methods/partes_comun.h"
#include "platform/db/ambito_transaccion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/session_data.h"

namespace {

// Longer concepts are cut to this length, not refused.
constexpr std::size_t kLargoConcepto = 99;

// What a line's row carries of its breakdown and concept: an article with
// dynamic values is matched and stored without breakdown; one with properties
// stores the line's concept instead of the article's name.
struct TClaveLinea {
  // Zero means that no breakdown is selected.
  std::int32_t desglose = 0;
  bool dinamico = false;
  std::string nombre;
};

// There are three cases. Without properties, the key has the selected breakdown and the article's
// name; with properties but no dynamic values, the selected breakdown and the line's concept; with
// dynamic values, breakdown 0 and the article's name.
TClaveLinea ClaveDe(const TLineaAlmacen& linea) {
  const TArticulo& articulo = linea.GetArticulo();
  const bool conPropiedades = articulo.GetPropiedades().GetCount() > 0;
  TClaveLinea clave;
  clave.dinamico = conPropiedades && articulo.TieneValoresDinamicos();
  clave.desglose = clave.dinamico ? 0 : articulo.GetDesgloses().GetCodigoSeleccionado();
  clave.nombre = conPropiedades && !clave.dinamico ? linea.Datos().Concepto : articulo.Datos().Nombre;
  return clave;
}

// Leaves at most one breakdown selected, and none when the number is zero or negative.
void SeleccionarDesglose(TArticulo& articulo, std::int32_t numero) {
  TConjuntoDesgloses& desgloses = articulo.GetDesgloses();
  desgloses.LimpiarSeleccion(false);
  if (numero <= 0) return;
  // A code not yet in the set is added as a bare breakdown holding just its number, so that it can
  // be selected. The set takes ownership of it.
  if (desgloses.BuscarPorCodigo(numero) < 0) {
    auto desglose = std::make_unique<TDesglose>();
    desglose->Datos().Desglose = numero;
    desgloses.Agregar(std::move(desglose));
  }
  desgloses.Seleccionar(numero);
}

// Copies a line's price, discounts and codes into an entry without touching the database. It does
// not set the tariff number, which the caller must have put there, and it stamps the entry with
// the current time on updates as well as on additions.
void Rellenar(TTablaDescuentos& entrada, const TLineaAlmacen& linea, std::int32_t numLin, const TClaveLinea& clave) {
  const TDatosLineaAlmacen& d = linea.Datos();
  const TArticulo& articulo = linea.GetArticulo();
  TDatosFilaTarifaVenta& e = entrada.Datos();
  e.NumLin = numLin;
  e.Ptv = d.Precio;
  e.Dto = d.Dto;
  e.ImpDto = d.ImpDto;
  e.Concepto = LeftStr(clave.nombre, kLargoConcepto);
  e.FechaAlta = RelojActual().Now();
  TArticulo& suyo = entrada.GetArticulo();
  suyo.Datos().Articulo = articulo.Datos().Articulo;
  // An article without family or subfamily gives empty codes. They are still written, so that a
  // reused entry does not keep those of the row before.
  const std::string familia = articulo.GetFamilia() != nullptr ? articulo.GetFamilia()->Datos().Familia : "";
  const std::string subfamilia =
      articulo.GetSubFamilia() != nullptr ? articulo.GetSubFamilia()->Datos().SubFamilia : "";
  entrada.GetFamilia().Datos().Familia = familia;
  entrada.GetSubFamilia().Datos().SubFamilia = subfamilia;
  // The codes are held both by the entry and by its article, and both are set so that they agree;
  // the article's own objects may be absent.
  if (suyo.GetFamilia() != nullptr) suyo.GetFamilia()->Datos().Familia = familia;
  if (suyo.GetSubFamilia() != nullptr) suyo.GetSubFamilia()->Datos().SubFamilia = subfamilia;
  SeleccionarDesglose(suyo, clave.desglose);
}

// The customer's tariff has rows: each line updates the first row of its article
// (and breakdown) or is added after the highest row number (rows deleted before
// leave gaps), as a fresh entry: open validity, no VAT type.
void EscribirEnTarifa(TTablaDescuentos& entrada, const TDocumentoAlmacen& documento, TIBQuery& query, TIBSQL& sql) {
  TConjuntoTablasDescuento filas;
  // The tariff number already in `entrada` tells which rows to load.
  filas.Cargar(query, entrada);
  // Finds the highest number in use, then goes one past it: rows 0, 1 and 4 make the next one 5.
  std::int32_t siguiente = 0;
  for (int f = 0; f < filas.GetCount(); ++f) siguiente = std::max(siguiente, filas.GetItem(f).Datos().NumLin);
  ++siguiente;
  for (int i = 0; i < documento.Lineas().GetCount(); ++i) {
    const TLineaAlmacen& linea = documento.Lineas().GetItem(i);
    const TClaveLinea clave = ClaveDe(linea);
    // Holds a row number, not a position in `filas`. Row 0 is a real row, so -1 stands for not
    // found.
    int encontrada = -1;
    // Searches the rows as they were loaded, and a row added for an earlier line is not among
    // them.
    for (int f = 0; f < filas.GetCount() && encontrada < 0; ++f) {
      const TTablaDescuentos& fila = filas.GetItem(f);
      // Copied before the test, so on a match `entrada` holds the stored row, and the fields that
      // Rellenar leaves alone keep their stored values when it is written back.
      entrada.Copiar(fila);
      // With dynamic values the article alone decides; otherwise the selected breakdown must be
      // the same too.
      if (fila.GetArticulo().Datos().Articulo == linea.GetArticulo().Datos().Articulo &&
          (clave.dinamico || fila.GetArticulo().GetDesgloses().GetCodigoSeleccionado() == clave.desglose))
        encontrada = fila.Datos().NumLin;
    }
    if (encontrada >= 0) {
      Rellenar(entrada, linea, encontrada, clave);
      entrada.Modificar(sql);
    } else {
      // After a failed search `entrada` still holds the last row compared, so an addition starts
      // from a new object and takes only the tariff number from it.
      TTablaDescuentos nueva;
      nueva.Datos().Tarifa = entrada.Datos().Tarifa;
      Rellenar(nueva, linea, siguiente++, clave);
      nueva.Insertar(sql);
    }
  }
}

// A customer without tariff rows: a new tariff of its own, its rows numbered
// from 0 in line order, and the customer pointed to it.
void CrearTarifa(TTablaDescuentos& entrada, TCliente& cliente, const TDocumentoAlmacen& documento, TIBQuery& query,
                 TIBSQL& sql) {
  const std::int32_t numero = static_cast<std::int32_t>(entrada.NuevaTarifa(query).AsInt64());
  TTarifaVenta tarifa;
  tarifa.Datos().Tarifa = numero;
  tarifa.Datos().DescTarifa = "Cliente : " + std::to_string(cliente.Datos().Cliente);
  // The tariff itself is stored before its rows, and the customer is changed last, once they are
  // all in.
  tarifa.Insertar(sql);
  entrada.Datos().Tarifa = numero;
  for (int i = 0; i < documento.Lineas().GetCount(); ++i) {
    const TLineaAlmacen& linea = documento.Lineas().GetItem(i);
    // One entry serves every line; the tariff number set above stays in it while Rellenar replaces
    // the rest of the line's data.
    Rellenar(entrada, linea, i, ClaveDe(linea));
    entrada.Insertar(sql);
  }
  // The customer keeps the number as text, which CrearTarifasCliente turns back into a number on
  // the next run.
  cliente.Datos().Tarifa = std::to_string(numero);
  cliente.Modificar(sql);
}

}  // namespace

void RellenarLineaTablaDescuentos(TTablaDescuentos& entrada, const TLineaAlmacen& linea, std::int32_t numLin) {
  Rellenar(entrada, linea, numLin, ClaveDe(linea));
}

void CrearTarifasCliente(TLlamada& c, const TDocumentoAlmacen& documento, std::int32_t codigo) {
  try {
    TAmbitoTransaccion transaccion(c.Transaccion());
    TCliente cliente;
    // An unknown customer ends the work here, with nothing written and nothing confirmed.
    if (CargarClienteParaEscribir(c, cliente, codigo) == 0) return;
    TTablaDescuentos entrada;
    // Text that is not a number counts as 0: "12" gives 12, while "" or "A1" leads to a new
    // tariff.
    entrada.Datos().Tarifa = StrToIntDef(cliente.Datos().Tarifa, 0);
    // Rows are counted only for a positive number. A customer whose tariff exists but has no rows
    // is also given a new one.
    if (entrada.Datos().Tarifa > 0 && entrada.ContarLineas(c.Consulta()) > 0)
      EscribirEnTarifa(entrada, documento, c.Consulta(), c.Sentencia());
    else
      CrearTarifa(entrada, cliente, documento, c.Consulta(), c.Sentencia());
    transaccion.Confirmar();
  } catch (const std::exception& e) {
    // The transaction object is already gone when this runs, since it was declared inside the try.
    // The error goes to the log only, so the caller carries on as if the call had succeeded.
    c.Log(TNivelLog::Excepcion, "Error creando tarifas del cliente " + std::to_string(codigo) + ": " + e.what());
  }
}
