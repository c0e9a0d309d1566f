// The key holders: documents that the ledgers and due dates hold by their keys.
// Each keeps its class name and kind, and refuses every persistence operation
// with std::logic_error before running a statement.
#include "business/documents/documento_clave.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/pos/ticket.h"
#include "business/production/orden_reparacion.h"
#include "business/documents/caja.h"
#include "tests/business/empresa_test.h"

namespace {

using DocumentoClaveTest = TEmpresaTest;

// What is expected of one holder, with the function that makes it. Adding a holder to the list
// below is enough for the refusal test to cover it.
struct TCasoClave {
  const char* clase;
  std::int32_t tipo;
  // It returns the base type, so the test calls the operations as code that knows just a
  // TDocumento would.
  std::function<std::unique_ptr<TDocumento>()> crear;
};

const std::vector<TCasoClave>& Casos() {
  static const std::vector<TCasoClave> casos = {
      {"TSalidaAlmacen", 0, [] { return std::make_unique<TDocumentoClave<TSalidaAlmacen>>(); }},
      {"TEntradaAlmacen", 0, [] { return std::make_unique<TDocumentoClave<TEntradaAlmacen>>(); }},
  };
  return casos;
}

// The operations a holder refuses, by name.
std::vector<std::pair<std::string, std::function<void()>>> Operaciones(TDocumento& d, TIBQuery& q, TIBSQL& s) {
  // The functions hold references to the document, the query and the statement, so the list must
  // not outlive them. Nothing runs until one of them is called.
  return {
      {"Insertar", [&] { d.Insertar(s); }},           {"Modificar", [&] { d.Modificar(s); }},
      {"Eliminar", [&] { d.Eliminar(s); }},           {"Consultar", [&] { d.Consultar(q); }},
      {"Guardar", [&] { d.Guardar(s); }},             {"Bloquear", [&] { d.Bloquear(q); }},
      {"LeerCabecera", [&] { d.LeerCabecera(q); }},   {"ExisteDocumento", [&] { d.ExisteDocumento(q); }},
      {"CargarLineas", [&] { d.CargarLineas(q); }},   {"EliminarLineas", [&] { d.EliminarLineas(s); }},
      {"ActualizarStock", [&] { d.ActualizarStock(s); }}, {"DeshacerStock", [&] { d.DeshacerStock(s); }},
  };
}

TEST_F(DocumentoClaveTest, EveryHolderKeepsItsNameAndKindAndRefusesPersistenceWritingNothing) {
  for (const TCasoClave& caso : Casos()) {
    SCOPED_TRACE(caso.clase);
    std::unique_ptr<TDocumento> d = caso.crear();
    // A holder gives the name of the class it wraps, not one of the template's own.
    EXPECT_EQ(d->GetClassName(), caso.clase);
    EXPECT_EQ(d->Datos().Tipo, caso.tipo);
    // With a full key set, a refusal cannot be put down to a missing number or series.
    d->Datos().Numero = 7;
    d->GetSerie().Datos().Serie = 1;
    for (const auto& [nombre, op] : Operaciones(*d, Query(), Sql())) {
      SCOPED_TRACE(nombre);
      // The counter is read just before each operation. If it is unchanged after the exception,
      // the refusal came before any statement.
      const std::uint64_t antes = SentenciasEjecutadas();
      EXPECT_THROW(op(), std::logic_error);
      EXPECT_EQ(SentenciasEjecutadas(), antes) << "nothing ran";
    }
  }
}

TEST_F(DocumentoClaveTest, TheFieldsTheLedgerSetsReadBack) {
  TFacturaSalidaAlmacen factura;
  TFacturaSalidaRectificativa rectificativa;
  // The invoice and its corrective one point at each other. The checks compare addresses, so each
  // must hold the very object it was given.
  factura.SetRectificativa(&rectificativa);
  rectificativa.SetRectificada(&factura);
  factura.Datos().Numero = 12;
  factura.GetSerie().Datos().Serie = 40;
  factura.Datos().FechaCierre = 46063.375;
  // NumeroCliente returns a reference, and what is written through it is read back from the
  // customer object.
  factura.NumeroCliente() = 9001;
  factura.GetTurno().GetCaja().Datos().Caja = 2;
  EXPECT_EQ(factura.Datos().Numero, 12);
  EXPECT_EQ(factura.GetSerie().Datos().Serie, 40);
  EXPECT_EQ(factura.Datos().FechaCierre, 46063.375);
  EXPECT_EQ(factura.GetCliente().Datos().Cliente, 9001);
  EXPECT_EQ(factura.GetTurno().GetCaja().Datos().Caja, 2);
  EXPECT_EQ(factura.GetRectificativa(), &rectificativa);
  EXPECT_EQ(rectificativa.GetRectificada(), &factura);

  TDocumentoClave<TSalidaAlmacen> salida;
  // The kind starts at 0 in a holder and can be set afterwards. kTipoPedido is 9, as checked
  // below.
  salida.Datos().Tipo = TSalidaAlmacen::kTipoPedido;
  salida.Datos().Fecha = 46042;
  salida.NumeroCliente() = 9001;
  EXPECT_EQ(salida.Datos().Tipo, 9);
  EXPECT_EQ(salida.Datos().Fecha, 46042);
  EXPECT_EQ(salida.GetCliente().Datos().Cliente, 9001);

  TDocumentoClave<TEntradaAlmacen> entrada;
  entrada.GetProveedor().Datos().Proveedor = "PRV1";
  EXPECT_EQ(entrada.GetProveedor().Datos().Proveedor, "PRV1");

  TFacturaEntradaAlmacen compra;
  compra.SetReferencia("R-1");
  compra.GetProveedor().Datos().Proveedor = "PRV1";
  compra.Datos().Fecha = 46000;
  EXPECT_EQ(compra.GetReferencia(), "R-1");
  EXPECT_EQ(compra.GetProveedor().Datos().Proveedor, "PRV1");
  EXPECT_EQ(compra.Datos().Fecha, 46000);

  TOrdenReparacion orden;
  orden.NumeroCliente() = 5;
  EXPECT_EQ(orden.GetCliente().Datos().Cliente, 5);

  TFacturaTPV tpv;
  // A new point-of-sale invoice already has its payment forms object, so the total can be set
  // without creating one.
  ASSERT_NE(tpv.GetFormasPago(), nullptr);
  // The total is set without adding a single payment form, and GetTotal gives it back.
  tpv.SetTotalFormasPago(20);
  EXPECT_EQ(tpv.GetFormasPago()->GetTotal(), 20);
}

}  // namespace
