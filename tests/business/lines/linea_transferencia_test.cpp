// The line of stock counts and warehouse transfers: its amounts and its two rows.
#include <gtest/gtest.h>

#include "business/catalogue/almacen.h"
#include "business/core/bloqueo.h"
#include "business/documents/parte_transferencia.h"
#include "business/lines/linea_transferencia.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"

using namespace lineas_almacen_test;

namespace {

// A line of article `articulo` from warehouse 01 to 02, quantity 4, price 2.5, cost 1.5.
std::unique_ptr<TLineaTransferencia> Linea(std::int32_t numLin, const std::string& articulo = "SIMPLE") {
  auto l = std::make_unique<TLineaTransferencia>();
  Articulo(l->GetArticulo(), articulo);
  l->GetAlmacenOrigen().Datos().Almacen = "01";
  l->GetAlmacenDestino().Datos().Almacen = "02";
  TDatosLineaTransferencia& d = l->Datos();
  d.NumLin = numLin;
  d.Concepto = "Traspaso " + std::to_string(numLin);
  d.Cantidad = 4;
  d.Precio = 2.5;
  d.Coste = 1.5;
  return l;
}

template <class P>
std::unique_ptr<P> Parte(std::int32_t numero) {
  auto p = std::make_unique<P>();
  p->GetSerie().Datos().Serie = 1;
  p->Datos().Numero = numero;
  return p;
}

class LineaTransferenciaTest : public TLineasAlmacenBD {
 protected:
  static TFilas Fila(const char* tabla, std::int32_t numero, std::int32_t numLin, const char* columnas) {
    return Filas(std::string("SELECT ") + columnas + " FROM " + tabla + " WHERE SERIE_=1 AND NUMERO_=" +
                 std::to_string(numero) + " AND NUM_LIN=" + std::to_string(numLin));
  }
};

}  // namespace

TEST(LineaTransferenciaImportes, CostAndTotal) {
  const auto calcular = [](auto preparar) {
    auto l = Linea(0);
    auto transferencia = Parte<TParteTransferencia>(1);
    auto inventario = Parte<TParteInventario>(1);
    preparar(*l, *transferencia, *inventario);
    l->CalcularImportes();
    return std::pair{l->Datos().ImporteTotal, l->Datos().ImporteCoste};
  };
  using P = std::pair<double, double>;
  // 4 x 2.5 and 4 x 1.5, nothing else.
  EXPECT_EQ(calcular([](TLineaTransferencia& l, TParteTransferencia& t, TParteInventario&) {
              l.SetParteTransferencia(&t);
            }),
            (P{10, 6}));
  // Boxes: a transfer multiplies by the factors, a count (type 21) does not, a
  // count document of another type does.
  const auto cajas = [](TLineaTransferencia& l) {
    l.GetArticulo().GetMagnitud()->Datos().PorCajas = true;
    l.GetArticulo().Datos().Factor = 12;
    l.GetArticulo().Datos().FactorCompra = 6;
  };
  EXPECT_EQ(calcular([&](TLineaTransferencia& l, TParteTransferencia& t, TParteInventario&) {
              cajas(l);
              l.SetParteTransferencia(&t);
            }),
            (P{120, 36}));
  EXPECT_EQ(calcular([&](TLineaTransferencia& l, TParteTransferencia&, TParteInventario& i) {
              cajas(l);
              l.SetParteInventario(&i);
            }),
            (P{10, 6}));
  EXPECT_EQ(calcular([&](TLineaTransferencia& l, TParteTransferencia&, TParteInventario& i) {
              cajas(l);
              i.Datos().Tipo = 2;
              l.SetParteInventario(&i);
            }),
            (P{120, 36}));
  // A breakdown of a freely typed value takes the article's factors; a fixed one
  // its own, times its stock-formula factor.
  EXPECT_EQ(calcular([&](TLineaTransferencia& l, TParteTransferencia& t, TParteInventario&) {
              cajas(l);
              Desglose(l.GetArticulo(), 1, {{"LOTE", "L1", "L1", true}}).Datos().Factor = 100;
              l.SetParteTransferencia(&t);
            }),
            (P{120, 36}));
  EXPECT_EQ(calcular([&](TLineaTransferencia& l, TParteTransferencia& t, TParteInventario&) {
              cajas(l);
              l.GetArticulo().Datos().FormulaStock = "p1";
              TDesglose& d = Desglose(l.GetArticulo(), 1, {{"TALLA", "2", "2"}});
              d.Datos().Factor = 10;
              d.Datos().FactorCompra = 5;
              l.SetParteTransferencia(&t);
            }),
            (P{200, 60}));
}

TEST_F(LineaTransferenciaTest, CountAndTransferRows) {
  auto transferencia = Parte<TParteTransferencia>(20);
  auto inventario = Parte<TParteInventario>(21);
  auto t = Linea(0);
  t->SetParteTransferencia(transferencia.get());
  t->Datos().Cantidad = 3;
  auto c = Linea(1);
  c->SetParteInventario(inventario.get());
  c->Datos().StockInicial = 8;
  c->Datos().Cantidad = 5;
  EXPECT_EQ(t->Insertar(Sql()), 1);
  EXPECT_EQ(c->Insertar(Sql()), 1);
  EXPECT_EQ(Fila("LINEASALIDA", 20, 0, "TIPO_, ALMACEN_, CANTIDAD"), (TFilas{{"20", "01", "3"}}));
  EXPECT_EQ(Fila("LINEAENTRADA", 20, 0, "TIPO_, ALMACEN_, CANTIDAD"), (TFilas{{"20", "02", "3"}}));
  EXPECT_EQ(Fila("LINEASALIDA", 21, 1, "TIPO_, ALMACEN_, CANTIDAD, PRECIOCOSTE, IVA_"),
            (TFilas{{"21", "01", "8", "1.5", "3"}}));
  EXPECT_EQ(Fila("LINEAENTRADA", 21, 1, "TIPO_, ALMACEN_, CANTIDAD, PRECIOCOSTE, IVA_"),
            (TFilas{{"21", "02", "5", "1.5", "3"}}));
  Abrir("SELECT HORA FROM LINEAENTRADA WHERE NUMERO_=20");
  EXPECT_DOUBLE_EQ(Query().FieldByName("HORA").AsDateTime(), kAhora);
  Query().Close();

  // A count document of type 2 writes the quantity on both rows.
  inventario->Datos().Tipo = 2;
  auto dos = Linea(2);
  dos->SetParteInventario(inventario.get());
  dos->Datos().StockInicial = 8;
  dos->Insertar(Sql());
  EXPECT_EQ(Fila("LINEASALIDA", 21, 2, "CANTIDAD"), (TFilas{{"4"}}));

  // Without an owner: nothing.
  EXPECT_EQ(Linea(3)->Insertar(Sql()), 0);
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE NUM_LIN=3"), 0);
}

TEST_F(LineaTransferenciaTest, ANewBreakdownIsStoredOnceWithTheValuesOfBothRows) {
  auto transferencia = Parte<TParteTransferencia>(20);
  // Two lines of the transfer with the same new breakdown, each on its article copy.
  for (std::int32_t n : {0, 1}) {
    auto l = Linea(n, "CAMISA");
    TDesglose& d = DesgloseCamisa(*l, 3, "AZUL", "S");
    d.Datos().Factor = 12;
    d.Datos().FactorCompra = 6;
    l->SetParteTransferencia(transferencia.get());
    EXPECT_EQ(l->Insertar(Sql()), 1);
  }
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3"), 1);
  for (const char* tabla : {"VAL_PROP_LIN_SAL", "VAL_PROP_LIN_ENT"})
    EXPECT_EQ(Filas(std::string("SELECT NUM_LIN, PROPIEDAD_, DESGLOSE_, VALOR_ FROM ") + tabla +
                    " WHERE TIPO_=20 AND NUMERO_=20 ORDER BY NUM_LIN, PROPIEDAD_"),
              (TFilas{{"0", "COLOR", "3", "AZUL"}, {"0", "TALLA", "3", "S"}, {"1", "COLOR", "3", "AZUL"},
                      {"1", "TALLA", "3", "S"}}))
        << tabla;
  EXPECT_EQ(Fila("LINEASALIDA", 20, 0, "FACTORV"), (TFilas{{"12"}}));
  EXPECT_EQ(Fila("LINEAENTRADA", 20, 0, "FACTORC"), (TFilas{{"6"}}));

  // A freely typed value: DESGLOSE_ 0 and the breakdown's factors in the rows.
  auto libre = Linea(2, "CALCETIN");
  TDesglose& d = Desglose(libre->GetArticulo(), 1, {{"LOTE", "L7", "Lote 7", true}});
  d.Datos().Factor = 3;
  d.Datos().FactorCompra = 2;
  libre->SetParteTransferencia(transferencia.get());
  libre->Insertar(Sql());
  EXPECT_EQ(Fila("VAL_PROP_LIN_ENT", 20, 2, "DESGLOSE_, VALOR_LIN"), (TFilas{{"0", "Lote 7"}}));
  EXPECT_EQ(Fila("LINEASALIDA", 20, 2, "FACTORV"), (TFilas{{"3"}}));
  EXPECT_EQ(Fila("LINEAENTRADA", 20, 2, "FACTORC"), (TFilas{{"2"}}));
}

// Two documents store the same new breakdown at once: one row, and the second
// save fails at once with the lock-conflict text while the first is open, then
// uses the stored row.
TEST_F(LineaTransferenciaTest, TwoDocumentsWithTheSameNewBreakdown) {
  Confirmar();  // the catalogue rows, seen by both connections
  auto c1 = db_->Connect();
  auto c2 = db_->Connect();
  TIBTransaction t1(c1.get()), t2(c2.get());
  t1.StartTransaction();
  t2.StartTransaction();
  TIBSQL s1(c1.get(), &t1), s2(c2.get(), &t2);
  auto p1 = Parte<TParteTransferencia>(31);
  auto p2 = Parte<TParteTransferencia>(32);
  auto linea = [](TParteTransferencia& p) {
    auto l = Linea(0, "CAMISA");
    DesgloseCamisa(*l, 4, "ROJO", "M");
    l->SetParteTransferencia(&p);
    return l;
  };
  EXPECT_EQ(linea(*p1)->Insertar(s1), 1);
  try {
    linea(*p2)->Insertar(s2);
    FAIL() << "the breakdown is being stored by the other document";
  } catch (const ERegistroOcupado& e) {
    EXPECT_STREQ(e.what(), "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");
  }
  t2.Rollback();
  t1.Commit();
  t2.StartTransaction();
  EXPECT_EQ(linea(*p2)->Insertar(s2), 1);
  t2.Commit();
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='CAMISA' AND DESGLOSE_=4"), 1);
  EXPECT_EQ(Contar("FROM VAL_PROP_LIN_ENT WHERE TIPO_=20 AND DESGLOSE_=4"), 4);
  BorrarConfirmado();
}
