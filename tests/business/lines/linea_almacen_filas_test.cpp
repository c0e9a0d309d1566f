// Storing and loading warehouse lines of both sides on a company database.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "business/core/bloqueo.h"
#include "business/pricing/tasa.h"
#include "platform/db/ambito_punto_guardado.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"

using namespace lineas_almacen_test;

namespace {

// Gives each test one document per side under the same key, so a statement that reaches the wrong
// side's table finds or changes rows it should not. The lines keep plain pointers to these
// documents, so a line must not be used after its document is replaced.
class LineaAlmacenFilasTest : public TLineasAlmacenBD {
 protected:
  // A sales delivery note 10/1/500 for customer 3 and a purchase note 10/1/500.
  void SetUp() override {
    TLineasAlmacenBD::SetUp();
    venta_ = Venta(10, 1, 500);
    compra_ = Compra(10, 1, 500);
  }
  TDocumento& Documento(TLado lado) { return lado == TLado::Venta ? static_cast<TDocumento&>(*venta_) : *compra_; }
  std::unique_ptr<TLineaAlmacen> Linea(TLado lado, std::int32_t numLin, const std::string& articulo = "SIMPLE") {
    return lado == TLado::Venta ? LineaDe(*venta_, numLin, articulo) : LineaDe(*compra_, numLin, articulo);
  }
  static const char* Tabla(TLado lado) { return lado == TLado::Venta ? "LINEASALIDA" : "LINEAENTRADA"; }
  static const char* Valores(TLado lado) { return lado == TLado::Venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT"; }
  // Returns the tail of a query, beginning with a space, so that callers can put a SELECT list
  // before it or pass it to a count as it is. The document key is fixed to that of SetUp; only the
  // line number varies.
  static std::string DeLinea(TLado lado, std::int32_t numLin) {
    return std::string(" FROM ") + Tabla(lado) + " WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=500 AND NUM_LIN=" +
           std::to_string(numLin);
  }
  // The same tail for the tables that hang from a line. `mas` is appended as written and must
  // bring its own leading space and AND or ORDER BY.
  static std::string DeLaLinea(const char* tabla, std::int32_t numLin, const std::string& mas = {}) {
    return std::string(" FROM ") + tabla + " WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=500 AND NUM_LIN=" +
           std::to_string(numLin) + mas;
  }
  // A loaded copy of the stored line of `lado` at `numLin`.
  std::unique_ptr<TLineaAlmacen> Cargada(TLado lado, std::int32_t numLin, int* filas = nullptr) {
    // The line starts bare, with only its document and number, so whatever a test finds in it came
    // from the database.
    auto l = std::make_unique<TLineaAlmacen>();
    if (lado == TLado::Venta)
      l->SetSalidaAlmacen(venta_.get());
    else
      l->SetEntradaAlmacen(compra_.get());
    l->Datos().NumLin = numLin;
    // The result counts the rows read, not the lines: 0 when the line is not stored, 1 for a line
    // without values, and 2 for a line with two value rows.
    const int n = l->Consultar(Query(), false);
    if (filas != nullptr) *filas = n;
    return l;
  }

  std::unique_ptr<TSalidaAlmacen> venta_;
  std::unique_ptr<TEntradaAlmacen> compra_;
};

}  // namespace

// The cases of an insertion, each on a line of its own.
TEST_F(LineaAlmacenFilasTest, InsertCases) {
  // One case: `preparar` changes the line before it is stored and may be empty; `comprobar`
  // receives the line number and the line as the insertion left it.
  struct TCaso {
    const char* que;
    TLado lado;
    std::function<void(TLineaAlmacen&)> preparar;
    std::function<void(std::int32_t numLin, TLineaAlmacen&)> comprobar;
  };
  // Reads the given columns of the stored line; it serves for NULL and non-NULL values alike, a
  // NULL coming back as the text "NULL".
  const auto nulas = [this](TLado lado, std::int32_t n, const std::string& columnas) {
    return Filas("SELECT " + columnas + DeLinea(lado, n));
  };
  const TCaso casos[] = {
      {"a plain sales line: NULL offer, fee, bar code, picture, text and labour", TLado::Venta, {},
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(nulas(TLado::Venta, n, "OFERTA_, TASA_, CODBARRAS, LSIMG, TEXTO_AMP, ES_MANO_OBRA, VENDEDOR_"),
                   (TFilas{{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}));
         // The codes come from the article and its related records. The VAT type depends on the
         // side: the same article gives 3 on a sales line and 2 on a purchase line.
         EXPECT_EQ(nulas(TLado::Venta, n, "ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, PROVEEDOR_, ALMACEN_"),
                   (TFilas{{"SIMPLE", "UD", "3", "F01A", "F01", "P1", "01"}}));
       }},
      {"a plain purchase line: its purchase VAT type", TLado::Compra, {},
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(nulas(TLado::Compra, n, "TASA_, CODBARRAS, LSIMG, TEXTO_AMP, IVA_"),
                   (TFilas{{"NULL", "NULL", "NULL", "NULL", "2"}}));
       }},
      {"empty codes are empty text", TLado::Venta,
       [](TLineaAlmacen& l) {
         l.GetArticulo().Datos().Articulo.clear();
         l.GetAlmacen().Datos().Almacen.clear();
         l.GetArticulo().GetFamilia()->Datos().Familia.clear();
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         // Joining a NULL to text gives NULL in SQL, so "[]" can only come from an empty string.
         // Without the brackets the check would rest on how an empty text is displayed.
         EXPECT_EQ(nulas(TLado::Venta, n, "'[' || ARTICULO_ || ']', '[' || ALMACEN_ || ']', '[' || FAMILIA_ || ']'"),
                   (TFilas{{"[]", "[]", "[]"}}));
       }},
      {"a labour line", TLado::Venta,
       [](TLineaAlmacen& l) {
         l.Datos().Comercial.Cambiar().EsManoObra = true;
         l.Datos().Comercial.Cambiar().VendedorManoObra = "02";
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(nulas(TLado::Venta, n, "ES_MANO_OBRA, VENDEDOR_"), (TFilas{{"S", "02"}}));
       }},
      {"HORA the moment of the insert; IMPCOMI recomputed and kept", TLado::Venta,
       [](TLineaAlmacen& l) {
         // The time and the commission are given wrong values on purpose. The row must take the
         // clock's time and a commission of 200 * 5 / 100 = 10 instead of 77.
         l.Datos().Hora = 1;
         l.Datos().Base = 200;
         l.Datos().PorComision = 5;
         l.Datos().Comision = 77;
       },
       [&](std::int32_t n, TLineaAlmacen& l) {
         Abrir("SELECT HORA, IMPCOMI" + DeLinea(TLado::Venta, n));
         EXPECT_DOUBLE_EQ(Query().FieldByName("HORA").AsDateTime(), kAhora);
         EXPECT_EQ(Query().FieldByName("IMPCOMI").AsDouble(), 10);
         Query().Close();
         // The recomputed commission is written back to the line, but the time is not: the line
         // still holds its 1 although the row has the moment of the insert.
         EXPECT_EQ(l.Datos().Comision, 10);
         EXPECT_EQ(l.Datos().Hora, 1);
       }},
      {"the fee, bar code, picture and text", TLado::Venta,
       [](TLineaAlmacen& l) {
         auto tasa = std::make_unique<TTasa>();
         tasa->Datos().Tasa = 4;
         l.SetTasa(std::move(tasa));
         l.SetCodBarras("8412345678905");
         l.SetImagen("GIF89a-bytes");
         l.TextoAmpliado() = {"uno", "dos"};
         l.Datos().BultosLin = 3;
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         // Of the fee only the number goes into this column. The text is stored with a line break
         // after each entry, the last one included.
         EXPECT_EQ(nulas(TLado::Venta, n, "TASA_, CODBARRAS, BULTOSLIN, TEXTO_AMP"),
                   (TFilas{{"4", "8412345678905", "3", "uno\r\ndos\r\n"}}));
         Abrir("SELECT LSIMG" + DeLinea(TLado::Venta, n));
         EXPECT_EQ(Query().FieldByName("LSIMG").AsBytes(), "GIF89a-bytes");
         Query().Close();
       }},
      {"an EU customer and an article of code 8471: an intrastat row", TLado::Venta,
       [this](TLineaAlmacen& l) {
         // The row joins two sources: the delivery conditions come from the document's customer
         // and the goods code from the article. Both the EU mark and a nonzero code are needed for
         // it to be written.
         TDatosCliente& c = venta_->GetCliente().Datos();
         c.Cee = 'S', c.IntstCondiciones = "FOB", c.IntstNaturaleza = 11, c.IntstTransporte = 3, c.IntstPuerto = 8;
         c.IntstReg = 1;
         l.GetArticulo().Datos().IntstCn8 = 8471;
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(Filas("SELECT ES, CONDICIONES_, NATURALEZA_, TRANSPORTE_, PUERTO_, REG_, CN8_" +
                         DeLaLinea("INTST_DECLARACION", n)),
                   (TFilas{{"S", "FOB", "11", "3", "8", "1", "8471"}}));
       }},
      {"a customer outside the EU: no intrastat row", TLado::Venta,
       [](TLineaAlmacen& l) { l.GetArticulo().Datos().IntstCn8 = 8471; },
       [&](std::int32_t n, TLineaAlmacen&) { EXPECT_EQ(Contar(DeLaLinea("INTST_DECLARACION", n)), 0); }},
      {"an EU supplier replaces a stale intrastat row", TLado::Compra,
       [this](TLineaAlmacen& l) {
         compra_->GetProveedor().Datos().Cee = 'S';
         compra_->GetProveedor().Datos().IntstCondiciones = "CIF";
         l.GetArticulo().Datos().IntstCn8 = 6109;
         // A row left under the same key with code 1. The insertion has to remove it before
         // writing its own, so that 6109 is the only code found afterwards.
         Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CN8_) VALUES ('E', 10, 1, 500, " +
              std::to_string(l.Datos().NumLin) + ", 1)");
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(Filas("SELECT ES, CONDICIONES_, CN8_" + DeLaLinea("INTST_DECLARACION", n)),
                   (TFilas{{"E", "CIF", "6109"}}));
       }},
      {"an EU supplier and code 0: the stale row goes, none is written", TLado::Compra,
       [this](TLineaAlmacen& l) {
         // The article's code is left at 0. Removing the old row must not depend on there being a
         // new one to write.
         compra_->GetProveedor().Datos().Cee = 'S';
         Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CN8_) VALUES ('E', 10, 1, 500, " +
              std::to_string(l.Datos().NumLin) + ", 1)");
       },
       [&](std::int32_t n, TLineaAlmacen&) { EXPECT_EQ(Contar(DeLaLinea("INTST_DECLARACION", n)), 0); }},
      {"a stored breakdown of fixed values: its number on the values, nothing inserted", TLado::Venta,
       [](TLineaAlmacen& l) {
         l.GetArticulo().Datos().Articulo = "CAMISA";
         DesgloseCamisa(l, 2, "AZUL", "M");  // new, but stored
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(Filas("SELECT PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN" +
                         DeLaLinea("VAL_PROP_LIN_SAL", n, " ORDER BY PROPIEDAD_")),
                   (TFilas{{"COLOR", "2", "CAMISA", "AZUL", "AZUL"}, {"TALLA", "2", "CAMISA", "M", "M"}}));
         // The two stored breakdowns are still the only ones. The count depends on the order of
         // the cases: a later one stores breakdown 3 of this same article.
         EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='CAMISA'"), 2);
       }},
      {"a new breakdown is stored with the line", TLado::Compra,
       [](TLineaAlmacen& l) {
         l.GetArticulo().Datos().Articulo = "CAMISA";
         DesgloseCamisa(l, 3, "ROJO", "M");
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         // Sorted by property, COLOR comes before TALLA, hence "ROJO" and then "M". The
         // breakdown's own values are stored as well as the line's.
         EXPECT_EQ(Filas("SELECT VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_='CAMISA' AND DESGLOSE_=3 ORDER BY PROPIEDAD_"),
                   (TFilas{{"ROJO"}, {"M"}}));
         EXPECT_EQ(Contar(DeLaLinea("VAL_PROP_LIN_ENT", n, " AND DESGLOSE_=3")), 2);
       }},
      {"a line linked with another's never inserts its breakdown", TLado::Venta,
       [](TLineaAlmacen& l) {
         // Static because the line keeps only a pointer to it, and the line is inserted after this
         // function has returned.
         static TLineaAlmacen otra;
         l.GetArticulo().Datos().Articulo = "CAMISA";
         DesgloseCamisa(l, 4, "AZUL", "S");
         l.SetLineaEnlazada(&otra);
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='CAMISA' AND DESGLOSE_=4"), 0);
         // The link holds back only the breakdown itself; the line's two value rows are still
         // written.
         EXPECT_EQ(Contar(DeLaLinea("VAL_PROP_LIN_SAL", n)), 2);
       }},
      {"a freely typed value: DESGLOSE_ 0", TLado::Venta,
       [](TLineaAlmacen& l) {
         l.GetArticulo().Datos().Articulo = "CALCETIN";
         Desglose(l.GetArticulo(), 5, {{"LOTE", "L-2026-07", "Lote de julio", true}});
       },
       [&](std::int32_t n, TLineaAlmacen&) {
         // The breakdown was built with number 5, but a free one has no stored row to refer to, so
         // its value carries 0. The code and the typed description go to separate columns.
         EXPECT_EQ(Filas("SELECT PROPIEDAD_, DESGLOSE_, VALOR_, VALOR_LIN" + DeLaLinea("VAL_PROP_LIN_SAL", n)),
                   (TFilas{{"LOTE", "0", "L-2026-07", "Lote de julio"}}));
         EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='CALCETIN'"), 0);  // a free breakdown has no row
       }},
  };
  std::int32_t n = 0;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.que);
    // New documents for each case, because some cases mark the customer or the supplier as being
    // in the EU. Kept from one case to the next, that mark would create an intrastat row where
    // none is expected.
    venta_ = Venta(10, 1, 500);
    compra_ = Compra(10, 1, 500);
    // The position of the case is its line number, so the rows of all cases live side by side
    // without meeting.
    auto l = Linea(c.lado, n);
    if (c.preparar) c.preparar(*l);
    // Values, intrastat and e-invoice rows besides: the answer is the line's row alone.
    l->Datos().FACe->InfoAdicional = "x";
    EXPECT_EQ(l->Insertar(Sql()), 1);
    c.comprobar(n, *l);
    ++n;
  }
}

TEST_F(LineaAlmacenFilasTest, LoadCases) {
  // A sales line with a vanished offer, a NULL bar code, e-invoice flags stored as
  // 'N', labour flag 's'.
  Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, "
       "PROVEEDOR_, ALMACEN_, COMENTARIO, CONCEPTO, CANTIDAD, CANT_SERVIDA, CANT_PEDIDA, PRECIO, DTO, IMPDTO, "
       "PORCOMI, IMPCOMI, BASE, IVA, RECARGO, IMPORTETOTAL, SERVIDO, PEDIDO, COMPRADO, CAJAS, TASA_, "
       "DESCRIPCION_TASA, RETO_TIPOPER, TEXTO_AMP, RAPEL_GENERADO, RAPEL_CODIGO, ES_MANO_OBRA, VENDEDOR_, OFERTA_, "
       "TFIDE_PUNTOS_CANJEADOS, TARIFA, CODBARRAS, BULTOSLIN, FACTORV, CANT_COMPRADA) "
       "VALUES (10, 1, 500, 0, 'SIMPLE', 'CJ', 7, 'S1', 'F1', 'P9', '03', 'comentario', 'Camisas', 5, 2, 1, 12.5, 10, "
       "1.25, 5, 3, 56.25, 21, 5.2, 56.25, 2, 1, 0, 2, 6, 'Ecotasa', '02', 'uno' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
       "'dos' || ASCII_CHAR(10) || 'tres', 1.5, 4, 's', '02', 999, 30, 'T2', NULL, 9, 4, 8)");
  Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_EXPEDIENTE, FECHA_EXPEDIENTE, "
       "NUM_LIN_PEDIDO, INDICAR_SERNUM_ALB, INDICAR_NUM_ALB) VALUES (10, 1, 500, 0, 'EXP', DATE '2026-02-01', 3, "
       "'N', NULL)");
  auto l = std::make_unique<TLineaAlmacen>();
  l->SetSalidaAlmacen(venta_.get());
  l->Datos().NumLin = 0;
  // Values present before loading show what the load overwrites: the bar code must survive a
  // stored NULL, the flag must be cleared by one, and the package count must stay 1 although the
  // row says 9.
  l->SetCodBarras("antes");
  l->Datos().FACe->IndicarNumAlb = true;
  l->Datos().BultosLin = 1;
  EXPECT_EQ(l->Consultar(Query(), false), 1);
  const TDatosLineaAlmacen& d = l->Datos();
  EXPECT_EQ(l->GetArticulo().Datos().Articulo, "SIMPLE");
  EXPECT_EQ(l->GetArticulo().GetMagnitud()->Datos().Magnitud, "CJ");
  EXPECT_EQ(l->GetArticulo().GetIva()->Datos().Iva, 7);
  // The rates are those stored with the line, 21 and 5.2, so a line keeps the rates it was made
  // with.
  EXPECT_EQ(l->GetArticulo().GetIva()->Datos().PorIva, 21);
  EXPECT_EQ(l->GetArticulo().GetIva()->Datos().PorRec, 5.2);
  EXPECT_EQ(l->GetArticulo().GetSubFamilia()->Datos().SubFamilia, "S1");
  EXPECT_EQ(l->GetAlmacen().Datos().Almacen, "03");
  EXPECT_EQ(d.Concepto, "Camisas");
  EXPECT_EQ(d.Comentario, "comentario");
  EXPECT_EQ(d.Cantidad, 5);
  EXPECT_EQ(d.CantServida, 2);
  EXPECT_EQ(d.CantPedida, 1);
  EXPECT_EQ(d.Precio, 12.5);
  EXPECT_EQ(d.ImpDto, 1.25);
  EXPECT_EQ(d.PorComision, 5);
  EXPECT_EQ(d.Comision, 3);
  EXPECT_EQ(d.Base, 56.25);
  EXPECT_EQ(d.Recargo, 5.2);
  EXPECT_EQ(d.Servido, 2);
  EXPECT_EQ(d.Pedido, 1);
  EXPECT_EQ(d.Cajas, 2);
  ASSERT_NE(l->GetTasa(), nullptr);
  EXPECT_EQ(l->GetTasa()->NumeroTasa(), 6);
  EXPECT_EQ(d.Comercial->DescripcionTasa, "Ecotasa");
  EXPECT_EQ(d.Comercial->RetoTipoper, "02");
  // The stored text mixes both kinds of line break, CR LF after "uno" and LF alone after "dos";
  // each must split, with no CR left at the end of an entry.
  EXPECT_EQ(l->TextoAmpliado(), (std::vector<std::string>{"uno", "dos", "tres"}));
  EXPECT_EQ(d.TPV->RapelGenerado, 1.5);
  EXPECT_EQ(d.TPV->RapelCodigo, 4);
  EXPECT_FALSE(d.Comercial->EsManoObra);  // 's' is not labour
  EXPECT_EQ(d.Comercial->VendedorManoObra, "02");
  EXPECT_EQ(l->GetOferta(), nullptr);  // its OFERTA row is gone
  EXPECT_EQ(d.TPV->TfidePuntosCanjeados, 30);
  EXPECT_EQ(d.Comercial->Tarifa, "T2");
  EXPECT_EQ(d.Comercial->CodBarrasAlmacen, "antes");  // NULL keeps the line's
  EXPECT_EQ(d.BultosLin, 1);               // not read
  EXPECT_EQ(d.Comercial->CantComprada, 0);            // not read
  EXPECT_EQ(d.FACe->RefExpediente, "EXP");
  // Dates are held as day numbers, so the stored date is compared with its encoded value.
  EXPECT_EQ(d.FACe->FechaExpediente, EncodeDate(2026, 2, 1));
  EXPECT_EQ(d.FACe->NumLinPedido, 3);
  EXPECT_TRUE(d.FACe->IndicarSernumAlb);  // 'N' is a flag set
  EXPECT_FALSE(d.FACe->IndicarNumAlb);
  EXPECT_EQ(l->GetArticulo().GetDesgloses().GetCount(), 0);  // no properties

  // A purchase line reads IVA_ and its rates into the sale VAT type; a labour 'S'.
  Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, IVA_, IVA, RECARGO, CANTIDAD) "
       "VALUES (10, 1, 500, 4, 'SIMPLE', 2, 10, 1.4, 3)");
  int filas = 0;
  auto c = Cargada(TLado::Compra, 4, &filas);
  EXPECT_EQ(filas, 1);
  EXPECT_EQ(c->GetArticulo().GetIva()->Datos().Iva, 2);
  EXPECT_EQ(c->GetArticulo().GetIva()->Datos().PorIva, 10);
  EXPECT_EQ(c->GetArticulo().GetIva()->Datos().PorRec, 1.4);
  EXPECT_EQ(c->Datos().Iva, 10);
  // The stored type 2 went to the sale VAT record; the purchase one keeps its unset -1.
  EXPECT_EQ(c->GetArticulo().GetIvaCompra().Datos().Iva, -1);

  // A line that is not stored: 0 and nothing changed.
  auto nada = Linea(TLado::Compra, 9);
  // The concept given when the line was built must survive a load that finds nothing.
  EXPECT_EQ(nada->Consultar(Query(), false), 0);
  EXPECT_EQ(nada->Datos().Concepto, "Línea 9");
}

TEST_F(LineaAlmacenFilasTest, LoadedBreakdownsMatchByPropertyOrder) {
  struct TCaso {
    const char* que;
    const char* articulo;
    std::vector<std::pair<std::string, std::string>> valores;  // in the physical order stored
    std::int32_t desglose;
    int seleccionado;  // the breakdown selected: its number; -1 a new one
  } casos[] = {
      {"values of breakdown 2", "CAMISA", {{"COLOR", "AZUL"}, {"TALLA", "M"}}, 2, 2},
      {"stored size first: still breakdown 1", "CAMISA", {{"TALLA", "S"}, {"COLOR", "ROJO"}}, 1, 1},
      {"values of no breakdown: a new one", "CAMISA", {{"TALLA", "M"}, {"COLOR", "VERDE"}}, 0, -1},
      {"an article without properties gets none", "SIMPLE", {{"COLOR", "ROJO"}}, 1, 0},
  };
  std::int32_t n = 0;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.que);
    // The line row goes in by hand with nothing but its key and article, so the outcome depends
    // only on the value rows that follow and on the article's own breakdowns.
    Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_) VALUES (10, 1, 500, " +
         std::to_string(n) + ", '" + c.articulo + "')");
    // The rows are written in the order listed, which for two of the cases is size before colour.
    // Matching therefore cannot lean on the order in which the rows are read.
    for (const auto& [p, v] : c.valores)
      Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
           "VALOR_LIN) VALUES (10, 1, 500, " + std::to_string(n) + ", '" + p + "', " + std::to_string(c.desglose) +
           ", '" + c.articulo + "', '" + v + "', '" + v + "')");
    int filas = 0;
    auto l = Cargada(TLado::Venta, n, &filas);
    // One row is read for each value, so the first three cases give 2 and the last gives 1, even
    // though no breakdown comes out of that one.
    EXPECT_EQ(filas, static_cast<int>(c.valores.size()));
    const TDesglose* d = l->GetArticulo().GetDesgloses().GetSeleccionado();
    // The last case has a value row naming breakdown 1, but an article without properties has
    // nothing to match it against, so nothing is selected.
    if (c.seleccionado == 0) {
      EXPECT_EQ(d, nullptr);
    } else {
      ASSERT_NE(d, nullptr);
      if (c.seleccionado > 0) {
        EXPECT_EQ(d->Datos().Desglose, c.seleccionado);
        EXPECT_FALSE(d->GetNuevo());
      } else {
        // Size was stored first, yet colour is at index 0: the new breakdown follows the order of
        // the properties. The property's name is checked too, since the value row holds only its
        // code.
        EXPECT_EQ(d->GetValorPropiedad(0).Datos().Valor, "VERDE");
        EXPECT_EQ(d->GetValorPropiedad(0).GetPropiedad()->Datos().Nombre, "Color");
        EXPECT_EQ(d->GetValorPropiedad(1).Datos().Valor, "M");
      }
    }
    ++n;
  }
}

TEST_F(LineaAlmacenFilasTest, UpdateCases) {
  for (TLado lado : {TLado::Venta, TLado::Compra}) {
    SCOPED_TRACE(lado == TLado::Venta ? "sales" : "purchases");
    // Both sides share the intrastat table and the document key, so the side letter is needed to
    // look at the right row.
    const std::string intrastat =
        DeLaLinea("INTST_DECLARACION", 0, lado == TLado::Venta ? " AND ES = 'S'" : " AND ES = 'E'");
    auto l = Linea(lado, 0, "CAMISA");
    // The two factors differ from each other and from the breakdown's 1, so the factor found in
    // the row tells which of the three was used.
    l->GetArticulo().Datos().Factor = 6;
    l->GetArticulo().Datos().FactorCompra = 12;
    DesgloseCamisa(*l, 1, "ROJO", "S");
    l->GetArticulo().Datos().IntstCn8 = 6109;
    if (lado == TLado::Venta) {
      venta_->GetCliente().Datos().Cee = 'S';
    } else {
      compra_->GetProveedor().Datos().Cee = 'S';
    }
    ASSERT_EQ(l->Insertar(Sql()), 1);
    ASSERT_EQ(Contar(intrastat), 1);

    // SERVIDO from the served quantity of 5; more than ordered keeps it.
    l->Datos().Cantidad = 5;
    // 7 is none of the expected results, so the first pass must really compute 0.
    l->Datos().Servido = 7;
    // The order of the pairs matters. Nothing served gives 0, 2 of 5 gives 2 and 5 of 5 gives 1; 6
    // of 5 leaves the state alone, so it is still the 1 of the pass before.
    for (const auto& [servida, servido] : {std::pair{0.0, 0}, {2.0, 2}, {5.0, 1}, {6.0, 1}}) {
      l->Datos().CantServida = servida;
      EXPECT_EQ(l->Modificar(Sql()), 1);
      EXPECT_EQ(Valor("SELECT SERVIDO" + DeLinea(lado, 0)), std::to_string(servido)) << servida;
      EXPECT_EQ(l->Datos().Servido, servido);
    }
    // The same excess quantity with another starting state: it stays 2, which shows that the state
    // is kept and not set to 1.
    l->Datos().Servido = 2;
    l->Datos().CantServida = 6;
    l->Modificar(Sql());
    EXPECT_EQ(Valor("SELECT SERVIDO" + DeLinea(lado, 0)), "2");

    // The moment of the update; the factor of the side; commission on sales.
    reloj_.Advance(std::chrono::hours(2));
    l->Datos().Base = 200;
    l->Datos().PorComision = 5;
    // A free breakdown now: its values with DESGLOSE_ 0. The stored intrastat row
    // is the line's own: a party now outside the EU leaves it as it was.
    l->GetArticulo().GetDesgloses().LimpiarSeleccion(false);
    Desglose(l->GetArticulo(), 9, {{"LOTE", "L1", "Lote 1", true}});
    if (lado == TLado::Venta)
      venta_->GetCliente().Datos().Cee = 'N';
    else
      compra_->GetProveedor().Datos().Cee = 'N';
    EXPECT_EQ(l->Modificar(Sql()), 1);
    // The whole row is selected so that a missing column can be told from an unread one: a
    // purchase line has no commission column at all.
    Abrir("SELECT *" + DeLinea(lado, 0));
    EXPECT_DOUBLE_EQ(Query().FieldByName("HORA").AsDateTime(), reloj_.Now());
    if (lado == TLado::Venta) {
      EXPECT_EQ(Query().FieldByName("FACTORV").AsDouble(), 1);  // the breakdown's
      // 200 * 5 / 100 = 10, computed by the update and, as on insertion, written back to the line.
      EXPECT_EQ(Query().FieldByName("IMPCOMI").AsDouble(), 10);
      EXPECT_EQ(l->Datos().Comision, 10);
    } else {
      EXPECT_EQ(Query().FieldByName("FACTORC").AsDouble(), 1);
      EXPECT_EQ(Query().FindField("IMPCOMI"), nullptr);
    }
    Query().Close();
    // The colour and size rows of the earlier breakdown are gone: an update replaces the line's
    // value rows instead of adding to them.
    EXPECT_EQ(Filas("SELECT PROPIEDAD_, DESGLOSE_" + DeLaLinea(Valores(lado), 0)), (TFilas{{"LOTE", "0"}}));
    EXPECT_EQ(Filas("SELECT CN8_" + intrastat), (TFilas{{"6109"}}));

    // No breakdown selected: no value rows; without one the factor is the article's.
    l->GetArticulo().GetDesgloses().LimpiarSeleccion(false);
    l->Modificar(Sql());
    EXPECT_EQ(Contar(DeLaLinea(Valores(lado), 0)), 0);
    // With no breakdown selected the factor falls back to the article's, 6 for sales and 12 for
    // purchases.
    EXPECT_EQ(Valor(std::string("SELECT ") + (lado == TLado::Venta ? "FACTORV" : "FACTORC") + DeLinea(lado, 0)),
              lado == TLado::Venta ? "6" : "12");
  }
}

TEST_F(LineaAlmacenFilasTest, ConsultarDescuentosAndCargarImagen) {
  auto l = Linea(TLado::Venta, 0);
  l->SetImagen("\xFF\xD8\xFF\xE0jpeg");
  l->Insertar(Sql());
  // The row is changed behind the line's back, so the amounts read next can only come from the
  // table. The picture is emptied for the check further down.
  Exec("UPDATE LINEASALIDA SET DTO=10, IMPDTO=1, DTO2=2, IMPDTO2=0.2, IMPORTEDTO=1.2, IMPORTETOTAL=90, LSIMG=NULL "
       "WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=500 AND NUM_LIN=0");
  auto c = Linea(TLado::Venta, 0);
  // The stored row has other amounts. These three must come through untouched, because the call
  // refreshes the discounts and totals without reloading the line.
  c->Datos().Cantidad = 7, c->Datos().Precio = 8, c->Datos().Base = 9;
  EXPECT_EQ(c->ConsultarDescuentos(Query()), 1);
  EXPECT_EQ(c->Datos().Dto, 10);
  EXPECT_EQ(c->Datos().Comercial->ImpDto2, 0.2);
  EXPECT_EQ(c->Datos().ImporteDto, 1.2);
  EXPECT_EQ(c->Datos().ImporteTotal, 90);
  EXPECT_EQ(c->Datos().Cantidad, 7);
  EXPECT_EQ(c->Datos().Precio, 8);
  EXPECT_EQ(c->Datos().Base, 9);
  EXPECT_EQ(Linea(TLado::Venta, 5)->ConsultarDescuentos(Query()), 0);

  c->SetImagen("mine");
  EXPECT_EQ(c->CargarImagen(Query()), 1);  // stored NULL: the line keeps its picture
  EXPECT_EQ(c->GetImagenBytes(), "mine");
  auto otra = Linea(TLado::Venta, 5);
  EXPECT_EQ(otra->CargarImagen(Query()), 0);
  EXPECT_FALSE(otra->ExisteLinea(Query()));
  EXPECT_TRUE(c->ExisteLinea(Query()));
}

// An update that fails part-way raises and, rolled back, leaves the line and its
// rows as they were.
TEST_F(LineaAlmacenFilasTest, AFailedUpdateRaisesAndLeavesNothingOnceRolledBack) {
  auto l = Linea(TLado::Venta, 0, "CAMISA");
  DesgloseCamisa(*l, 1, "ROJO", "S");
  l->Datos().FACe->RefExpediente = "EXP-1";
  l->Insertar(Sql());
  // Both the line and its values are noted before the change, to be compared in full after the
  // failure.
  const TFilas antes = Filas("SELECT CONCEPTO, CANTIDAD" + DeLinea(TLado::Venta, 0));
  const TFilas valores = Filas("SELECT PROPIEDAD_, VALOR_" + DeLaLinea("VAL_PROP_LIN_SAL", 0, " ORDER BY 1"));

  l->Datos().Concepto = "cambiado";
  l->GetArticulo().GetDesgloses().LimpiarSeleccion(false);
  // The first two values fit and the third, of 61 characters, does not, so the update fails when
  // part of its work may already be done.
  Desglose(l->GetArticulo(), 3, {{"A", "1", "1"}, {"B", "2", "2"}, {"C", std::string(61, 'x'), "largo"}});
  try {
    // The savepoint lives inside the try block. An exception destroys it before Liberar is
    // reached, which undoes the update and leaves the transaction usable for the checks below.
    TAmbitoPuntoGuardado punto(db_->Transaction());
    l->Modificar(Sql());
    punto.Liberar();
    FAIL() << "the third value fits no column";
  } catch (const EIBError&) {
  }
  EXPECT_EQ(Filas("SELECT CONCEPTO, CANTIDAD" + DeLinea(TLado::Venta, 0)), antes);
  EXPECT_EQ(Filas("SELECT PROPIEDAD_, VALOR_" + DeLaLinea("VAL_PROP_LIN_SAL", 0, " ORDER BY 1")), valores);
  EXPECT_EQ(Valor("SELECT REF_EXPEDIENTE" + DeLaLinea("FACE_AMP_LIN_FAC", 0)), "EXP-1");
}

TEST_F(LineaAlmacenFilasTest, UpdatingALineThatIsNotStoredWritesNothing) {
  for (TLado lado : {TLado::Venta, TLado::Compra}) {
    auto l = Linea(lado, 3, "CAMISA");
    DesgloseCamisa(*l, 1, "ROJO", "S");
    // The line is given all that would lead to further rows: a breakdown, a goods code with an EU
    // party, and e-invoice data. With no line row to update, the result is 0 and none of them may
    // be written without their line.
    l->GetArticulo().Datos().IntstCn8 = 1;
    venta_->GetCliente().Datos().Cee = compra_->GetProveedor().Datos().Cee = 'S';
    l->Datos().FACe->InfoAdicional = "datos";
    EXPECT_EQ(l->Modificar(Sql()), 0);
    EXPECT_EQ(Contar(DeLaLinea(Valores(lado), 3)), 0);
    EXPECT_EQ(Contar(DeLaLinea("INTST_DECLARACION", 3)), 0);
    EXPECT_EQ(Contar(DeLaLinea("FACE_AMP_LIN_FAC", 3)), 0);
  }
}

// A picture the line did not load stays as stored, whatever its format.
TEST_F(LineaAlmacenFilasTest, AnUpdateKeepsAPictureItDidNotLoad) {
  // The lengths are spelled out because some of these literals contain zero bytes, at which a
  // string built from the bare literal would end: 16, 11 and 18 bytes before any added text.
  const std::string imagenes[] = {
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "resto",
      std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + "resto",
      "BM" + std::string(52, '\0'),
      std::string("\0\x01\x02\x03\xFE\xFF desconocido", 18),
  };
  std::int32_t n = 0;
  for (const std::string& bytes : imagenes) {
    auto l = Linea(TLado::Compra, n);
    l->SetImagen(bytes);
    l->Insertar(Sql());
    // Loading a line does not bring its picture. The update that follows must therefore leave the
    // column alone instead of writing the line's empty one.
    auto cargada = Cargada(TLado::Compra, n);
    cargada->Datos().Concepto = "cambiado";
    EXPECT_EQ(cargada->Modificar(Sql()), 1);
    Abrir("SELECT CONCEPTO, LSIMG" + DeLinea(TLado::Compra, n));
    EXPECT_EQ(Query().FieldByName("CONCEPTO").AsString(), "cambiado");
    EXPECT_EQ(Query().FieldByName("LSIMG").AsBytes(), bytes) << n;
    Query().Close();
    // Loaded, it is carried as it is.
    EXPECT_EQ(cargada->CargarImagen(Query()), 1);
    EXPECT_EQ(cargada->GetImagenBytes(), bytes);
    EXPECT_EQ(cargada->Modificar(Sql()), 1);
    Abrir("SELECT LSIMG" + DeLinea(TLado::Compra, n));
    EXPECT_EQ(Query().FieldByName("LSIMG").AsBytes(), bytes) << n;
    Query().Close();
    ++n;
  }
  // A picture set since the line was built replaces the stored one.
  auto cargada = Cargada(TLado::Compra, 0);
  // Setting a picture makes it the line's own, so this time the update must write it although the
  // stored one was never loaded.
  cargada->SetImagen("nueva");
  cargada->Modificar(Sql());
  Abrir("SELECT LSIMG" + DeLinea(TLado::Compra, 0));
  EXPECT_EQ(Query().FieldByName("LSIMG").AsBytes(), "nueva");
  Query().Close();
}

TEST_F(LineaAlmacenFilasTest, HostileTextIsStoredAndReadBackLiterally) {
  // A quote, a text that would close a value list and comment out the rest, and a line break. They
  // come back unchanged only if they travel as values and not as part of the statement.
  const std::string textos[] = {"O'Brien's", "x') OR 1=1 --", "uno\ndos"};
  std::int32_t n = 0;
  for (TLado lado : {TLado::Venta, TLado::Compra})
    for (const std::string& t : textos) {
      auto l = Linea(lado, n);
      l->Datos().Concepto = t;
      l->Datos().Comentario = t;
      l->Datos().Comercial.Cambiar().Tarifa = t;
      l->Datos().Comercial.Cambiar().RetoTipoper = t;
      l->TextoAmpliado() = {t, "segunda", "tercera"};
      ASSERT_EQ(l->Insertar(Sql()), 1);
      auto c = Cargada(lado, n);
      EXPECT_EQ(c->Datos().Concepto, t);
      EXPECT_EQ(c->Datos().Comentario, t);
      EXPECT_EQ(c->Datos().Comercial->RetoTipoper, t);
      if (lado == TLado::Venta) {
        EXPECT_EQ(c->Datos().Comercial->Tarifa, t);
      }
      std::vector<std::string> lineas = {t, "segunda", "tercera"};
      // Extended text is stored as one text and split again at its line breaks. An entry with a
      // break inside returns as two, making four entries of three, while the concept and the
      // comment keep the break as it is.
      if (t == "uno\ndos") lineas = {"uno", "dos", "segunda", "tercera"};
      EXPECT_EQ(c->TextoAmpliado(), lineas);
      ++n;
    }
}

TEST_F(LineaAlmacenFilasTest, ALongCommentIsRefusedWholeAndLeavesNothing) {
  auto l = Linea(TLado::Venta, 0, "CAMISA");
  DesgloseCamisa(*l, 1, "ROJO", "S");
  // 60 * 1024 = 61440 characters, more than the column takes. The insertion must fail rather than
  // store a shortened comment.
  l->Datos().Comentario = std::string(60 * 1024, 'c');
  try {
    // Leaving this scope by exception undoes the insertion, so the counts below can run in the
    // same transaction and must find neither the line nor its values.
    TAmbitoPuntoGuardado punto(db_->Transaction());
    l->Insertar(Sql());
    punto.Liberar();
    FAIL() << "a comment of 60 KiB fits the column";
  } catch (const EIBError& e) {
    // The error must name the column, so that whoever sees it knows which text was too long.
    EXPECT_NE(std::string(e.what()).find("COMENTARIO"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Contar(DeLinea(TLado::Venta, 0)), 0);
  EXPECT_EQ(Contar(DeLaLinea("VAL_PROP_LIN_SAL", 0)), 0);
}

// Two transactions update one stored line: the second fails at once with the
// lock-conflict text, and the line is the first's.
TEST_F(LineaAlmacenFilasTest, ConcurrentUpdatesOfOneLine) {
  SinFixture();
  // The number differs from that of the other documents, which keeps the committed rows of this
  // test apart from theirs.
  auto venta = Venta(10, 1, 901);
  auto l = LineaDe(*venta, 0);
  l->Insertar(Sql());
  // The line must be committed first: the second transaction could not otherwise see it, and the
  // test would find a missing row instead of a conflict.
  Confirmar();

  // The connection, its transaction and the statement are declared in this order because each uses
  // the one before it and they are destroyed in reverse.
  auto otra = db_->Connect();
  TIBTransaction t2(otra.get());
  t2.StartTransaction();
  TIBSQL sql2(otra.get(), &t2);

  l->Datos().Concepto = "primera";
  // This update is left uncommitted, so the first transaction holds the row while the second one
  // tries.
  EXPECT_EQ(l->Modificar(Sql()), 1);
  auto segunda = LineaDe(*venta, 0);
  segunda->Datos().Concepto = "segunda";
  try {
    segunda->Modificar(sql2);
    FAIL() << "the row is held by the first transaction";
  } catch (const ERegistroOcupado& e) {
    // The whole message is compared, as it is the text meant for the user.
    EXPECT_STREQ(e.what(), "El registro está siendo modificado por otra operación. Vuelva a intentarlo.");
  }
  // The second transaction ends before the first commits, so what is read afterwards can only be
  // the first one's concept.
  t2.Rollback();
  Confirmar();
  EXPECT_EQ(Valor("SELECT CONCEPTO FROM LINEASALIDA WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=901"), "primera");
  // These rows were committed, so rolling back would not remove them; they are deleted explicitly.
  BorrarConfirmado();
}

// A document's lines saved, renumbered and deleted as its detail: the rows each
// line holds follow it, the reference rows that name a line move with it, and
// the rows of the other side under the same key are left alone.
TEST_F(LineaAlmacenFilasTest, TheLinesAsADocumentsDetail) {
  // Describes the lines as a detail: the columns of the owner's key, the column that holds the
  // position, and the declaration of the line itself. The same description and key serve for
  // saving, renumbering and deleting.
  TDetalle lineas;
  lineas.propietario = TLineaAlmacen::kClaveDocumento;
  lineas.posicion = TLineaAlmacen::kPosicion;
  lineas.item = &TLineaAlmacen::Declaracion();
  lineas.cache = declaracion_detail::NuevaCacheDetalle();
  const TClaveDetalle clave = {TValorSQL::Entero(10), TValorSQL::Entero(1), TValorSQL::Entero(500)};
  const int venta = static_cast<int>(TLado::Venta);

  // The purchase note of the same key holds a line with an intrastat row.
  compra_->GetProveedor().Datos().Cee = 'S';
  // A purchase line with the same key and position. It must come through each later step, as
  // nothing but the side letter separates its intrastat row from that of a sales line.
  auto deCompra = Linea(TLado::Compra, 0);
  deCompra->GetArticulo().Datos().IntstCn8 = 1;
  deCompra->Insertar(Sql());

  venta_->GetCliente().Datos().Cee = 'S';
  TConjuntoDetalle<TLineaAlmacen> lista;
  for (std::int32_t n : {0, 1}) {
    // Both lines are built with number 7 so that saving has to number them by their place in the
    // list, 0 and 1.
    auto l = Linea(TLado::Venta, 7);
    l->GetArticulo().Datos().Articulo = "CAMISA";
    // Codes 100 and 101 and the texts "linea 0" and "linea 1" mark each line, so its rows can be
    // recognised after the numbers change.
    l->GetArticulo().Datos().IntstCn8 = 100 + n;
    DesgloseCamisa(*l, 1, "ROJO", "S");
    l->Datos().FACe->InfoAdicional = "linea " + std::to_string(n);
    lista.Agregar(std::move(l));
  }
  EXPECT_EQ(lista.Guardar(Sql(), lineas, clave, venta), 2);
  EXPECT_EQ(Contar(DeLaLinea("VAL_PROP_LIN_SAL", 1)), 2);
  EXPECT_EQ(Filas("SELECT NUM_LIN, CN8_ FROM INTST_DECLARACION WHERE ES='S' AND NUMERO_=500 ORDER BY NUM_LIN"),
            (TFilas{{"0", "100"}, {"1", "101"}}));
  EXPECT_EQ(Valor("SELECT INFO_ADICIONAL" + DeLaLinea("FACE_AMP_LIN_FAC", 1)), "linea 1");
  // An order line of another document points to line 1, and line 1 to it.
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, NUM_LIN, "
       "ES, ES_REF) VALUES (10, 1, 500, 1, 9, 1, 5, 0, 'S', 'S')");
  Exec("INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, NUM_LIN, "
       "ES, ES_REF) VALUES (9, 1, 5, 0, 10, 1, 500, 1, 'S', 'S')");

  // Line 0 goes: line 1 is line 0 now, and so are the rows that name it.
  lista.Extraer(0);
  EXPECT_EQ(lista.Guardar(Sql(), lineas, clave, venta), 1);
  // Position 0 now carries code 101: the rows of the removed line are gone and those of the other
  // have moved down with it, rather than being left under the old number.
  EXPECT_EQ(Filas("SELECT NUM_LIN, CN8_ FROM INTST_DECLARACION WHERE ES='S' AND NUMERO_=500"), (TFilas{{"0", "101"}}));
  EXPECT_EQ(Valor("SELECT INFO_ADICIONAL" + DeLaLinea("FACE_AMP_LIN_FAC", 0)), "linea 1");
  EXPECT_EQ(Contar(DeLaLinea("VAL_PROP_LIN_SAL", 1)), 0);
  EXPECT_EQ(Valor("SELECT NUM_LIN_REF FROM REFERENCIASSALIDA WHERE TIPO_=9"), "0");
  EXPECT_EQ(Valor("SELECT NUM_LIN FROM REFERENCIASSALIDA WHERE TIPO_=10"), "0");

  // The document goes: its lines with their rows and the rows naming them; the
  // purchase note's rows stay.
  EXPECT_EQ(lista.Eliminar(Sql(), lineas, clave, venta, true), 1);
  const std::string documento = " WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=500";
  for (const char* tabla : {"LINEASALIDA", "VAL_PROP_LIN_SAL", "FACE_AMP_LIN_FAC", "REFERENCIASSALIDA"})
    EXPECT_EQ(Contar(std::string("FROM ") + tabla + documento), 0) << tabla;
  // The rows were checked above by their plain columns; this looks for the document in the
  // reference columns, where the row of the other document named it.
  EXPECT_EQ(Contar("FROM REFERENCIASSALIDA WHERE TIPO_REF=10 AND NUMERO_REF=500"), 0);
  EXPECT_EQ(Filas("SELECT ES, NUM_LIN FROM INTST_DECLARACION" + documento), (TFilas{{"E", "0"}}));
  EXPECT_EQ(Contar("FROM LINEAENTRADA" + documento), 1);
}
