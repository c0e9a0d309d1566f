// Fixture rows of the receivables ledger: a customer and a supplier of their own,
// due dates of every kind with their movements, and the documents they name.
#pragma once

#include <string>

#include "tests/business/empresa_test.h"

// Inserts ledger rows by composing SQL text and passing it to Exec, so a test can lay out due
// dates without using the classes that read them back. Cobro, Anticipo and CobroTPV share one
// path: the general row through Vencimiento, then the row of its own kind naming customer and
// document, then the movements through Movimiento. The number `vto`, picked by the caller, ties
// the three together. Their rows name kCliente, the customer that Terceros inserts. Zero in an
// optional document key is written as NULL.
class TCarteraTest : public TEmpresaTest {
 protected:
  static constexpr int kCliente = 9001;
  static constexpr const char* kProveedor = "P901";

  // An empty string becomes the bare word NULL, without quotes, because 'NULL' in quotes would be
  // stored as text.
  static std::string Texto(const std::string& v) { return v.empty() ? "NULL" : "'" + v + "'"; }
  // Writes six decimals, so 100 goes into the statement as 100.000000.
  static std::string N(double v) { return std::to_string(v); }

  static void Terceros() {
    Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE, CTACONANTICIPOS) VALUES (" +
         std::to_string(kCliente) + ", 'Cartera', '4300009001', '4380009001')");
    Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, CTACON, CTACONANTICIPOS) VALUES ('" + std::string(kProveedor) +
         "', 'Proveedor cartera', '4000000901', '4070000901')");
  }
  // A VENCIMIENTO row of `tipo` with its amount and marks.
  static void Vencimiento(int vto, char tipo, double importe, const std::string& remesado = "N",
                          const std::string& contabilizado = "N") {
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, REMESADO, CONTABILIZADO, "
         "TIPOPAGO, DEVUELTO) VALUES (" + std::to_string(vto) + ", '" + std::string(1, tipo) +
         "', '2026-03-01', 'Vto " + std::to_string(vto) + "', " + N(importe) + ", '" + remesado + "', '" +
         contabilizado + "', 'CH', 'N')");
  }
  static void Movimiento(int vto, int numero, char tipo, double debe, double haber, const std::string& subtipo = "",
                         double usado = 0, int concepto = 0) {
    // The day comes from the movement number and stays one digit, as the literal already holds the
    // leading 0: number 1 gives 2026-03-02, 8 gives 2026-03-09 and 9 wraps to 2026-03-01.
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, CONCEPTO, DEBE, HABER, "
         "CONTABILIZADO, SUBTIPO, USADO) VALUES (" + std::to_string(vto) + ", " + std::to_string(numero) +
         ", '2026-03-0" + std::to_string(numero % 9 + 1) + "', '" + std::string(1, tipo) + "', " +
         (concepto > 0 ? std::to_string(concepto) : "NULL") + ", 'Mov " + std::to_string(numero) + "', " + N(debe) +
         ", " + N(haber) + ", 'N', " + Texto(subtipo) + ", " + N(usado) + ")");
  }
  // A sales invoice instalment, its charge as movement 1.
  static void Cobro(int vto, double importe, int serie, int factura, const std::string& cobrado = "N") {
    Vencimiento(vto, 'C', importe);
    // The mark passes through Texto, so an empty `cobrado` stores NULL, which is different from
    // the default 'N'.
    Exec("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) VALUES (" +
         std::to_string(vto) + ", " + std::to_string(kCliente) + ", " + (serie > 0 ? std::to_string(serie) : "NULL") +
         ", " + (factura > 0 ? std::to_string(factura) : "NULL") + ", 1, " + Texto(cobrado) + ")");
    // The charge goes in the debit column. A receipt is left to the caller, who adds it as
    // movement 2 or later.
    Movimiento(vto, 1, 'C', importe, 0);
  }
  static void Factura(int serie, int factura, int serieRectificada = 0, int rectificada = 0, int caja = 0) {
    // Closing and opening times differ on purpose of comparison: 18:30 and 09:00 on one day let a
    // test tell which column a loader read. The corrected series and number are written as a pair,
    // and `rectificada` alone decides; with 0 there, both are NULL whatever `serieRectificada`
    // holds.
    Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, FECHACIERRE, FECHA_APERTURA, SERIEFRA_RECTIFICADA_, "
         "NUMFRA_RECTIFICADA_, CAJA_) VALUES (" + std::to_string(serie) + ", " + std::to_string(factura) + ", " +
         std::to_string(kCliente) + ", '2026-02-10 18:30:00', '2026-02-10 09:00:00', " +
         (rectificada > 0 ? std::to_string(serieRectificada) + ", " + std::to_string(rectificada) : "NULL, NULL") +
         ", " + (caja > 0 ? std::to_string(caja) : "NULL") + ")");
  }
  static void Serie(int serie, bool rectificativa) {
    Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, RECTIFICATIVA) VALUES (" + std::to_string(serie) + ", 'Serie " +
         std::to_string(serie) + "', '" + (rectificativa ? "S" : "N") + "')");
  }
  // A customer advance on a sales document, charge and receipt; `usado` applied.
  static void Anticipo(int vto, double importe, int tipoDoc, int serie, int numero, double usado) {
    Vencimiento(vto, 'A', importe);
    Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (" +
         std::to_string(vto) + ", " + std::to_string(kCliente) + ", " + std::to_string(serie) + ", " +
         std::to_string(numero) + ", " + std::to_string(tipoDoc) + ", 1)");
    Movimiento(vto, 1, 'C', importe, 0, "A");
    // `usado` is recorded on the receipt; the charge above keeps the default 0.
    Movimiento(vto, 2, 'C', 0, importe, "A", usado);
  }
  // A point-of-sale instalment of an invoice (`factura`) or a ticket.
  static void CobroTPV(int vto, double importe, int caja, int serie, int factura, int ticket) {
    Vencimiento(vto, 'T', importe);
    Exec("INSERT INTO VENCIMIENTOTPV (VENCIMIENTO_, CLIENTE_, SERIE_, CAJA_, FACTURA_, TICKET_, NUMERO, COBRADO) "
         "VALUES (" + std::to_string(vto) + ", " + std::to_string(kCliente) + ", " + std::to_string(serie) + ", " +
         std::to_string(caja) + ", " + (factura > 0 ? std::to_string(factura) : "NULL") + ", " +
         (ticket > 0 ? std::to_string(ticket) : "NULL") + ", 1, 'N')");
    // Just the charge is written, so a collected instalment needs its receipt added separately.
    Movimiento(vto, 1, 'C', importe, 0, "T");
  }
};
