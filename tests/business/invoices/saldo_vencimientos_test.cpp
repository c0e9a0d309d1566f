// The party's balance as a direct invoice is written, rewritten and deleted, on
// both sides: what its instalments charged and settled comes off again when they
// are removed, and an instalment settled from outside the invoice refuses its
// rewrite and its delete before anything is written.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "business/documents/albaran_compra.h"
#include "business/invoices/factura_directa_entrada.h"
#include "business/invoices/factura_directa_salida.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/treasury/forma_pago.h"
#include "tests/business/documents/albaran_venta_prueba.h"

namespace {

using namespace albaran_venta_test;

// One instalment at 30 days of the invoice's date.
void UnPlazo(TFormaPago& forma) {
  TDatosFormaPago& fp = forma.Datos();
  fp.FormaPago = 2;
  fp.NVencimientos = 1;
  fp.TipoImportes = 'I';
  fp.VtosAlFra = 'F';
  fp.Dia = {30};
}

class SaldoVencimientosTest : public TAlbaranVentaBD {
 protected:
  void SetUp() override {
    TAlbaranVentaBD::SetUp();
    Exec("UPDATE CLIENTE SET DEBE = 10, HABER = 0, SALDO = 10 WHERE CLIENTE_ = 900");
    Exec("UPDATE PROVEEDOR SET DEBE = 0, HABER = 5, SALDO = 5 WHERE PROVEEDOR_ = 'P001'");
  }

  // A direct sales invoice of customer 900 over a new note of one line of 4 x 25
  // (121 with its VAT).
  static std::unique_ptr<TFacturaDirectaSalida> Venta() {
    auto nota = Nota();
    nota->Datos().Fecha = 46027.5;
    Linea(*nota, "SIMPLE", 4).Datos().Precio = 25;
    UnPlazo(nota->GetFormaPago());
    auto d = std::make_unique<TFacturaDirectaSalida>();
    d->SetAlbaran(std::move(nota));
    d->SetFactura(std::make_unique<TFacturaSalidaAlmacen>(3));
    return d;
  }
  // A direct purchase invoice of supplier P001 over a new note of one line of 2 x 10
  // (22 with its VAT).
  static std::unique_ptr<TFacturaDirectaEntrada> Compra() {
    auto nota = std::make_unique<TAlbaranCompra>();
    nota->GetSerie().Datos().Serie = 1;
    nota->GetProveedor().Datos().Proveedor = "P001";
    nota->GetAlmacen().Datos().Almacen = "01";
    nota->Datos().Fecha = 46027.5;
    nota->Lineas().Agregar(LineaDe(*nota, 0));
    UnPlazo(nota->GetFormaPago());
    auto d = std::make_unique<TFacturaDirectaEntrada>();
    d->SetAlbaran(std::move(nota));
    d->SetFactura(std::make_unique<TFacturaEntradaAlmacen>());
    return d;
  }
  static TFilas Cliente() { return Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 900"); }
  static TFilas Proveedor() { return Filas("SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = 'P001'"); }
  // The instalments of an invoice with their movements.
  static TFilas Movimientos(const char* tabla, std::int32_t serie, std::int32_t factura) {
    return Filas(std::string("SELECT M.NUMERO, M.DEBE, M.HABER FROM ") + tabla +
                 " X JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_ = X.VENCIMIENTO_ WHERE X.SERIE_ = " +
                 std::to_string(serie) + " AND X.FACTURA_ = " + std::to_string(factura) + " ORDER BY M.NUMERO");
  }
};

// Each step leaves the party where the invoice's instalments put it: charged on
// the write, the same after a rewrite of the same amount, back where it was
// after the delete.
TEST_F(SaldoVencimientosTest, TheBalanceFollowsTheWriteTheRewriteAndTheDeleteOnBothSides) {
  struct TPaso {
    const char* nombre;
    TFilas cliente, proveedor;
  };
  auto venta = Venta();
  auto compra = Compra();
  const TPaso pasos[] = {
      {"write", {{"131", "0", "131"}}, {{"0", "27", "27"}}},
      {"rewrite", {{"131", "0", "131"}}, {{"0", "27", "27"}}},
      {"delete", {{"10", "0", "10"}}, {{"0", "5", "5"}}},
  };
  for (const TPaso& paso : pasos) {
    SCOPED_TRACE(paso.nombre);
    const std::string nombre = paso.nombre;
    if (nombre == "write") {
      venta->Insertar(Sql());
      compra->Guardar(Sql());
    } else if (nombre == "rewrite") {
      venta->Modificar(Sql());
      compra->Modificar(Sql());
    } else {
      EXPECT_EQ(venta->Eliminar(Sql()), 1);
      EXPECT_EQ(compra->Eliminar(Sql()), 1);
    }
    EXPECT_EQ(Cliente(), paso.cliente);
    EXPECT_EQ(Proveedor(), paso.proveedor);
  }
  EXPECT_EQ(Movimientos("VENCIMIENTOCOBRO", kSerie, venta->GetFactura().Datos().Numero), TFilas{});
  EXPECT_EQ(Movimientos("VENCIMIENTOPAGO", 1, compra->GetFactura().Datos().Numero), TFilas{});
}

// A collection of part of an instalment, its mark still 'N', refuses the
// rewrite (raising) and the delete (0) of the invoice; nothing is written.
TEST_F(SaldoVencimientosTest, APartlyCollectedInstalmentRefusesTheRewriteAndTheDelete) {
  auto venta = Venta();
  venta->Insertar(Sql());
  const std::int32_t numero = venta->GetFactura().Datos().Numero;
  const std::string vencimiento =
      Valor("SELECT VENCIMIENTO_ FROM VENCIMIENTOCOBRO WHERE SERIE_ = 90 AND FACTURA_ = " + std::to_string(numero));
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, HABER, SUBTIPO) VALUES (" + vencimiento + ", 2, 40, 'F')");
  Exec("UPDATE CLIENTE SET HABER = 40, SALDO = 91 WHERE CLIENTE_ = 900");
  const TFilas movimientos = Movimientos("VENCIMIENTOCOBRO", kSerie, numero);
  ASSERT_EQ(movimientos, (TFilas{{"1", "121", "0"}, {"2", "0", "40"}}));
  const std::string nota = Valor("SELECT COUNT(*) FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROFAC_ = " +
                                 std::to_string(numero));

  venta->GetAlbaran().Lineas().GetItem(0).Datos().Cantidad = 8;
  const std::string texto = "No se puede modificar la factura 0090/" + std::string(7 - std::to_string(numero).size(), '0') +
                            std::to_string(numero) + " ya que tiene vencimientos cobrados y/o remesados";
  EXPECT_EQ(Mensaje([&] { venta->Modificar(Sql()); }), texto);
  EXPECT_EQ(venta->Eliminar(Sql()), 0);
  EXPECT_EQ(Movimientos("VENCIMIENTOCOBRO", kSerie, numero), movimientos);
  EXPECT_EQ(Cliente(), (TFilas{{"131", "40", "91"}}));
  EXPECT_EQ(Valor("SELECT IMPORTETOTAL FROM FACTURA WHERE SERIE_ = 90 AND FACTURA_ = " + std::to_string(numero)), "121");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROFAC_ = " + std::to_string(numero)),
            nota);
  EXPECT_EQ(Valor("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_ = 10 AND SERIE_ = 90 AND NUMERO_ = " +
                  std::to_string(venta->GetAlbaran().Datos().Numero)),
            "4");
}

}  // namespace
