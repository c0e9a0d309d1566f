// The corrective sales invoice: saved as a sales invoice with its link to the
// invoice it corrects and, without instalments, that invoice's collected state;
// refused for a corrected invoice not stored; its readers' corrected invoice.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "tests/business/empresa_test.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using RectificativaTest = TEmpresaTest;
using TFilas = std::vector<std::vector<std::string>>;

// Builds corrective sales invoices in memory, writes or reads them through the fixture's
// connection, and compares the FACTURA rows that result. Series 76 is used throughout: 76/1 is the
// corrected invoice and 76/2 the corrective one, which this query reads back. Rows set up by plain
// INSERT stand in for what the application would have stored, so each test controls the collected
// state and the link columns exactly.
const std::string kFila =
    "SELECT SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_, COBRADO FROM FACTURA WHERE SERIE_ = 76 AND FACTURA_ = 2";

void Claves(TFacturaSalidaAlmacen& f, std::int32_t serie, std::int32_t numero) {
  f.GetSerie().Datos().Serie = serie;
  f.Datos().Numero = numero;
  f.Datos().FechaCierre = 46030;
}

TEST_F(RectificativaTest, SavesItsLinkAndWithoutInstalmentsTheCorrectedInvoicesCollectedState) {
  struct TCaso {
    const char* nombre;
    bool vencimiento;
    const char* corregidaCobrada;
    const char* cobrado;
  };
  // The expected COBRADO separates copying from keeping: the second case ends as 'N' although the
  // insert wrote 'S', and the third stays 'N' although the corrected invoice is 'S'.
  for (const TCaso& c : std::vector<TCaso>{{"no instalments: the corrected one's, collected", false, "S", "S"},
                                           {"no instalments: the corrected one's, not collected", false, "N", "N"},
                                           {"instalments: its own", true, "S", "N"}}) {
    SCOPED_TRACE(c.nombre);
    // The cases reuse the keys 76/1 and 76/2, so the rows of the case before must go first.
    Deshacer();
    Exec(std::string("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (76, 1, '") + c.corregidaCobrada + "')");
    TFacturaSalidaAlmacen corregida;
    Claves(corregida, 76, 1);
    TFacturaSalidaRectificativa r;
    EXPECT_TRUE(r.Datos().FraRectificativa);
    EXPECT_EQ(r.Datos().Tipo, 29);
    Claves(r, 76, 2);
    // The setter is given the address of a local, so the corrective invoice must not delete it,
    // and the local has to outlive its use.
    r.SetRectificada(&corregida);
    if (c.vencimiento) {
      auto v = std::make_unique<TVencimientoCobro>();
      v->Datos().Importe = 10;
      r.Vencimientos().Agregar(std::move(v));
    }
    r.Insertar(Sql());
    // The insert's COBRADO: 'S' for no notes; the instalment case is written
    // 'N' by the update below with an instalment held.
    if (c.vencimiento) Exec("UPDATE FACTURA SET COBRADO = 'N' WHERE SERIE_ = 76 AND FACTURA_ = 2");
    int filas = 0;
    // Only the statements of the update are captured, not those of the insert above. The case
    // without instalments runs one more, 6 against 5.
    const TSentenciasVistas vistas = SentenciasDe([&] { filas = r.Modificar(Sql()); });
    EXPECT_EQ(filas, 1);
    EXPECT_EQ(Filas(kFila), (TFilas{{"76", "1", c.cobrado}}));
    EXPECT_EQ(vistas.textos.size(), c.vencimiento ? 5U : 6U) << testing::PrintToString(vistas);
    // The link is one UPDATE of the invoice's row by its key that sets the two link columns alone.
    const TPartesUpdate enlace{"FACTURA", {"NUMFRA_RECTIFICADA_", "SERIEFRA_RECTIFICADA_"}, {"SERIE_", "FACTURA_"}};
    // The link statement is counted by its parsed parts, so neither its position nor the order of
    // the others matters.
    EXPECT_EQ(std::count_if(vistas.textos.begin(), vistas.textos.end(),
                            [&](const std::string& t) { return PartesUpdate(t) == enlace; }),
              1)
        << testing::PrintToString(vistas);
    EXPECT_EQ(Filas("SELECT SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_, COBRADO FROM FACTURA WHERE SERIE_ = 76 AND "
                    "FACTURA_ = 1"),
              (TFilas{{"NULL", "NULL", c.corregidaCobrada}}))
        << "the corrected invoice stays";
  }
}

TEST_F(RectificativaTest, ACorrectedInvoiceNotStoredWritesNothing) {
  TFacturaSalidaAlmacen corregida;
  Claves(corregida, 76, 9);
  TFacturaSalidaRectificativa r;
  Claves(r, 76, 2);
  // With no corrected invoice set the insert throws, while one set but not stored (76/9) gives 0
  // and no row.
  EXPECT_THROW(r.Insertar(Sql()), std::logic_error) << "none set";
  r.SetRectificada(&corregida);
  EXPECT_EQ(r.Insertar(Sql()), 0);
  EXPECT_TRUE(Filas(kFila).empty());
  // The row is stored by hand so that the update has a target: a result of 0 then comes from the
  // missing 76/9, and the link stays NULL.
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (76, 2, 'N')");
  EXPECT_EQ(r.Modificar(Sql()), 0);
  EXPECT_EQ(Filas(kFila), (TFilas{{"NULL", "NULL", "N"}}));
}

TEST_F(RectificativaTest, EachReadGivesACorrectedInvoiceOfItsOwnReplacingTheLast) {
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO, SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_) "
       "VALUES (76, 3, 'N', 2, 15)");
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO, SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_) "
       "VALUES (76, 4, 'N', 2, 16)");
  TFacturaSalidaAlmacen delLlamante;
  TFacturaSalidaRectificativa r;
  r.SetRectificada(&delLlamante);
  for (const int numero : {3, 4}) {
    SCOPED_TRACE(numero);
    Claves(r, 76, numero);
    ASSERT_EQ(r.Consultar(Query()), 1);
    ASSERT_NE(r.GetRectificada(), nullptr);
    EXPECT_NE(r.GetRectificada(), &delLlamante);
    EXPECT_EQ(r.GetRectificada()->GetSerie().Datos().Serie, 2);
    // The rows link 3 to 15 and 4 to 16, hence 12 + numero.
    EXPECT_EQ(r.GetRectificada()->Datos().Numero, 12 + numero);
  }
  // LeerResumen reads the row already open in the query. The object still has key 76/4 and
  // corrected number 16, so getting 15 shows that the row's link replaced the last one.
  Abrir("SELECT F.*, C.* FROM FACTURA F LEFT JOIN CLIENTE C ON C.CLIENTE_ = F.CLIENTE_ "
        "WHERE F.SERIE_ = 76 AND F.FACTURA_ = 3");
  EXPECT_EQ(r.LeerResumen(Query()), 1);
  EXPECT_EQ(r.GetRectificada()->Datos().Numero, 15);
  Query().Close();
}

}  // namespace
