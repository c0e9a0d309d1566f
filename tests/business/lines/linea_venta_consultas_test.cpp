// What a sale line reads and writes besides its rows: the comments used before,
// the rebate write-back and the extras of a loaded row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/core/avisos.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_tpv_test.h"

namespace {

using namespace lineas_tpv_test;
using LineaVentaConsultasTest = TEmpresaTest;

// Reads from the query's current row to its end, so the query must already be open, as
// ConsultarComentarios leaves it. It does not rewind: a second call without a new query gives an
// empty list.
std::vector<std::string> Comentarios(TIBQuery& query) {
  std::vector<std::string> comentarios;
  for (; !query.Eof(); query.Next()) comentarios.push_back(query.FieldByName("COMENTARIO").AsString());
  return comentarios;
}

TEST_F(LineaVentaConsultasTest, TheCommentsUsedBeforeOnTheFamilyOrOnAnyLine) {
  int n = 0;
  // The rows cover a repeated comment, an empty one, a NULL one, another family and no family at
  // all. The counter n gives each row its own NUM_LIN under the same ticket and series.
  for (const char* fila : {"'BAR', 'Sin hielo'", "'BAR', 'Sin hielo'", "'BAR', ''", "'BAR', NULL", "'COC', 'Poco hecho'",
                           "NULL, 'Al punto'"})
    Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN, FAMILIA_, COMENTARIO) VALUES (1, 1, " +
         std::to_string(n++) + ", " + fila + ")");
  TLineaVenta l;
  l.GetArticulo().GetFamilia()->Datos().Familia = "BAR";
  // Of the four BAR rows one comment is left: the repeated text counts once, and the empty and
  // NULL ones are skipped.
  EXPECT_EQ(l.ConsultarComentarios(Query()), 1);
  EXPECT_EQ(Comentarios(Query()), (std::vector<std::string>{"Sin hielo"}));
  // An empty family lifts the filter, so the row with a NULL family counts too. The list comes in
  // alphabetical order, not in the order of insertion.
  l.GetArticulo().GetFamilia()->Datos().Familia.clear();
  EXPECT_EQ(l.ConsultarComentarios(Query()), 3);
  EXPECT_EQ(Comentarios(Query()), (std::vector<std::string>{"Al punto", "Poco hecho", "Sin hielo"}));
}

TEST_F(LineaVentaConsultasTest, TheRebateIsWrittenIntoTheTicketLineItCameFrom) {
  Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, NUM_LIN) VALUES (25, 2, 1)");
  TLineaVenta l;
  l.Datos().TPV.Cambiar().NumTicket = 25;
  l.Datos().TPV.Cambiar().SerieTicket = 2;
  l.Datos().NumLin = 1;
  l.Datos().TPV.Cambiar().RapelGenerado = 4.5;
  l.Datos().TPV.Cambiar().RapelCodigo = 3;
  EXPECT_EQ(l.GuardarRapel(Sql()), 1);
  EXPECT_EQ(Filas("SELECT RAPEL_GENERADO, RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 25"), (TFilas{{"4.5", "3"}}));
  // No stored row has line number 2, so the update touches nothing and reports 0 instead of
  // throwing.
  l.Datos().NumLin = 2;
  EXPECT_EQ(l.GuardarRapel(Sql()), 0);
}

TEST_F(LineaVentaConsultasTest, AnExtraIsReadFromEachRowShape) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, PRECIOCOSTE) VALUES ('E1', 'Queso curado', 1.25)");
  const std::string columnas = ", 2.0 AS FACTORV, 0.5 AS INCEXTRA, 'SALSAS' AS GRUPOEXTRA_ ";
  struct Caso {
    const char* nombre;
    std::string fila;
    int extras;
    const char* descripcion;
    bool conArticulo;
    std::size_t avisos;
  };
  // The concept wins over the article's own name: 'Queso', not 'Queso curado'. With the unreadable
  // article the description stays empty, although the row has the concept 'Salsa'.
  const Caso casos[] = {
      {"neither article nor concept", "SELECT NULL AS ARTICULO_, NULL AS CONCEPTO" + columnas + "FROM RDB$DATABASE", 0,
       "", false, 0},
      {"a comment", "SELECT NULL AS ARTICULO_, 'Sin sal' AS CONCEPTO" + columnas + "FROM RDB$DATABASE", 1, "Sin sal",
       false, 0},
      {"an article named after the concept",
       "SELECT A.*, 'Queso' AS CONCEPTO" + columnas + "FROM ARTICULO A WHERE A.ARTICULO_ = 'E1'", 1, "Queso", true, 0},
      // The article cannot read a row without its columns: the extra stays.
      {"an article that cannot be read", "SELECT 'E2' AS ARTICULO_, 'Salsa' AS CONCEPTO" + columnas + "FROM RDB$DATABASE",
       1, "", true, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<std::string> avisos;
    // Declared after avisos, so it is destroyed first and its lambda never outlives the vector it
    // writes to.
    TAmbitoAvisos ambito([&](TNivelLog nivel, const std::string& m) {
      EXPECT_EQ(nivel, TNivelLog::Excepcion);
      avisos.push_back(m);
    });
    TLineaVenta l;
    Abrir(c.fila);
    // The result is 1 even when no extra is added or the article fails to load, so the extras have
    // to be counted separately.
    EXPECT_EQ(l.LeerExtra(Query(), l.GetArticulo()), 1);
    ASSERT_EQ(l.GetArticulo().Extras().GetCount(), c.extras);
    EXPECT_EQ(avisos.size(), c.avisos);
    if (c.extras == 0) continue;
    const TExtraArticulo& e = l.GetArticulo().GetExtra(0);
    EXPECT_EQ(e.GetDescripcion(), c.descripcion);
    EXPECT_EQ(e.GetArticulo() != nullptr, c.conArticulo);
    EXPECT_EQ(e.Datos().Factor, 2);
    EXPECT_EQ(e.Datos().IncExtra, 0.5);
    EXPECT_EQ(e.Datos().GrupoExtra, "SALSAS");
    EXPECT_EQ(e.Datos().Numero, 1);
    // The cost shows that the article was filled from the row; the E2 row has no such column.
    if (c.conArticulo && c.avisos == 0) {
      EXPECT_EQ(e.GetArticulo()->Datos().PrecioCoste, 1.25);
    }
  }

  // A row without one of the five columns is refused before anything is added.
  TLineaVenta l;
  // GRUPOEXTRA_ is the column left out here.
  Abrir("SELECT NULL AS ARTICULO_, 'Sin sal' AS CONCEPTO, 2.0 AS FACTORV, 0.5 AS INCEXTRA FROM RDB$DATABASE");
  EXPECT_THROW(l.LeerExtra(Query(), l.GetArticulo()), EIBError);
  EXPECT_EQ(l.GetArticulo().Extras().GetCount(), 0);
}

}  // namespace
