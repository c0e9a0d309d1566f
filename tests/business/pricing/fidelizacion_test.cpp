/*
 * Checks loyalty rules, card types and cards against rows that the tests write with plain SQL. The
 * lookup tests store rules through Regla and ask BuscarDetalle which one wins for an article,
 * subfamily and brand at a given moment. The type tests follow a card type and the rules it owns
 * through loading, copying, writing and deleting. The card tests go through a customer, because a
 * card has no table of its own and lives in columns of its holder's row. Objects and SQL share one
 * transaction, so each side sees at once what the other wrote.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/parties/cliente.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "business/pricing/tipo_tarjeta_fidelizacion.h"
#include "tests/business/pricing/base_datos_precios.h"

namespace {

class FidelizacionTest : public BaseDatosPrecios {
 protected:
  // A rule of type 5 earning `puntos` for every 1 spent, within [inicio, fin].
  static void Regla(const char* columna, const char* codigo, int puntos, const char* inicio = nullptr,
                    const char* fin = nullptr) {
    // A missing date goes in as the bare word NULL and a given one in quotes.
    const auto fecha = [](const char* f) { return f == nullptr ? std::string("NULL") : "'" + std::string(f) + "'"; };
    // `columna` names the one code column that is filled. The other two stay null, so a rule made
    // here is about an article, a subfamily or a brand and never a mix.
    Exec(std::string("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, ") + columna +
         ", FIDE_TT_INICIO, FIDE_TT_FIN, FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) VALUES (5, '" + codigo + "', " +
         fecha(inicio) + ", " + fecha(fin) + ", " + std::to_string(puntos) + ", 1)");
  }
};

// The window given to every rule marked as windowed in the lookup cases.
constexpr const char* kMarzo = "2025-03-01";
constexpr const char* kFinMarzo = "2025-03-31";

// The rule lookup ------------------------------------------------------------------------------

TEST_F(FidelizacionTest, TheRuleOfALineByPriority) {
  struct ReglaCaso {
    const char* columna;
    const char* codigo;
    int puntos;
    bool ventana;
  };
  struct Caso {
    const char* nombre;
    std::vector<ReglaCaso> reglas;
    TDateTime momento;
    int puntos;  // of the rule found, 0 for none
  };
  const TDateTime mediados = EncodeDate(2025, 3, 15) + EncodeTime(10, 0, 0, 0);
  // The cases fix an order that changes with the window. Among windowed rules the brand beats the
  // subfamily, and without a window the subfamily beats the brand. A window outweighs the kind of
  // code: a windowed subfamily beats an article without one. The window's last day counts until
  // its end, so 23:59 on the 31st is still inside.
  const Caso casos[] = {
      {"windowed article over brand without window",
       {{"FIDE_TT_ARTICULO_", "A", 1, true}, {"FIDE_TT_MARCA_", "B", 2, false}}, mediados, 1},
      {"the window's last day at any hour",
       {{"FIDE_TT_ARTICULO_", "A", 1, true}, {"FIDE_TT_MARCA_", "B", 2, false}},
       EncodeDate(2025, 3, 31) + EncodeTime(23, 59, 0, 0), 1},
      {"after the window: the brand",
       {{"FIDE_TT_ARTICULO_", "A", 1, true}, {"FIDE_TT_MARCA_", "B", 2, false}}, EncodeDate(2025, 4, 1), 2},
      {"windowed brand over windowed subfamily",
       {{"FIDE_TT_SUBFAMILIA_", "S", 3, true}, {"FIDE_TT_MARCA_", "B", 2, true}}, mediados, 2},
      {"without window subfamily over brand",
       {{"FIDE_TT_SUBFAMILIA_", "S", 3, false}, {"FIDE_TT_MARCA_", "B", 2, false}}, mediados, 3},
      {"windowed subfamily over article without window",
       {{"FIDE_TT_ARTICULO_", "A", 1, false}, {"FIDE_TT_SUBFAMILIA_", "S", 3, true}}, mediados, 3},
      {"without window article over subfamily",
       {{"FIDE_TT_SUBFAMILIA_", "S", 3, false}, {"FIDE_TT_ARTICULO_", "A", 1, false}}, mediados, 1},
      {"other codes", {{"FIDE_TT_ARTICULO_", "Z", 1, false}, {"FIDE_TT_MARCA_", "Y", 2, true}}, mediados, 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Rules of the case before would match the same codes and could win in this one.
    Exec("DELETE FROM FIDE_DETALLE_TIPO_TARJETA");
    for (const ReglaCaso& r : caso.reglas)
      Regla(r.columna, r.codigo, r.puntos, r.ventana ? kMarzo : nullptr, r.ventana ? kFinMarzo : nullptr);
    TTipoTarjetaFidelizacion tipo;
    tipo.Datos().Tipo = 5;
    const auto regla = tipo.BuscarDetalle(Query(), "A", "S", "B", caso.momento);
    // The lookup is lent the fixture's query and has to hand it back closed, whether or not it
    // found a rule.
    EXPECT_FALSE(Query().Active());
    // The points tell which rule won: in these cases 1 is the article's, 2 the brand's and 3 the
    // subfamily's.
    EXPECT_EQ(regla ? regla->Datos().PtosAcum : 0, caso.puntos);
    if (regla) {
      EXPECT_EQ(regla->GetTipoTarjeta(), nullptr) << "the rule found belongs to no type";
    }
  }
}

TEST_F(FidelizacionTest, ARuleWithHalfAWindowIsNeverFoundAndAnotherTypesRulesAreNot) {
  // A start without an end counts neither as a window nor as the lack of one, so the rule is
  // passed over even for a day after its start.
  Regla("FIDE_TT_ARTICULO_", "A", 1, kMarzo, nullptr);
  // The same article with no window, under type 6: it would be found if the lookup did not filter
  // by type.
  Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_PTOS_ACUM) VALUES (6, 'A', 9)");
  TTipoTarjetaFidelizacion tipo;
  tipo.Datos().Tipo = 5;
  EXPECT_EQ(tipo.BuscarDetalle(Query(), "A", "", "", EncodeDate(2025, 3, 15)), nullptr);
}

TEST_F(FidelizacionTest, TheRuleFoundCarriesItsNamesAndWindow) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A', 'Café')");
  Regla("FIDE_TT_ARTICULO_", "A", 4, kMarzo, kFinMarzo);
  TTipoTarjetaFidelizacion tipo;
  tipo.Datos().Tipo = 5;
  // Midnight of the first day is already inside the window.
  const auto regla = tipo.BuscarDetalle(Query(), "A", "S", "B", EncodeDate(2025, 3, 1));
  ASSERT_NE(regla, nullptr);
  ASSERT_NE(regla->GetArticulo(), nullptr);
  EXPECT_EQ(regla->GetArticulo()->Datos().Nombre, "Café");
  // The brand "B" was asked for, but the rule carries the codes of its own row and not those of
  // the question.
  EXPECT_EQ(regla->GetMarca(), nullptr);
  EXPECT_EQ(regla->Datos().Inicio, EncodeDate(2025, 3, 1));
  EXPECT_EQ(regla->Datos().Fin, EncodeDate(2025, 3, 31));
  EXPECT_EQ(regla->Datos().ImpAcum, 1);
}

// Rules of a type -----------------------------------------------------------------------------

TEST_F(FidelizacionTest, ARuleReadsItsRowAndInsertsNullsForWhatItLacks) {
  Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('B', 'Marca B')");
  Regla("FIDE_TT_MARCA_", "B", 7);
  TTipoTarjetaFidelizacion tipo;
  tipo.Datos().Tipo = 5;
  ASSERT_EQ(tipo.CargarDetalles(Query()), 1);
  TDetalleTjtaFidelizacion& regla = tipo.GetDetalle(0);
  // A rule loaded through its type points back to it, unlike one returned by BuscarDetalle.
  // Insertar needs that link for the type number it writes.
  EXPECT_EQ(regla.GetTipoTarjeta(), &tipo);
  ASSERT_NE(regla.GetMarca(), nullptr);
  EXPECT_EQ(regla.GetMarca()->Datos().Nombre, "Marca B");
  EXPECT_EQ(regla.GetArticulo(), nullptr);
  EXPECT_EQ(regla.GetSubFamilia(), nullptr);

  regla.Datos().Inicio = EncodeDate(2025, 6, 1) + EncodeTime(18, 30, 0, 0);
  // Dates are stored as days. This value has no day part, so it counts as no date and goes in as
  // NULL, while the start above loses its 18:30.
  regla.Datos().Fin = EncodeTime(12, 0, 0, 0);  // a time of the zero day
  // Leaves the row written by Insertar as the one that Fila can read.
  Exec("DELETE FROM FIDE_DETALLE_TIPO_TARJETA");
  EXPECT_EQ(regla.Insertar(Sql()), 1);
  // Fila joins the columns with slashes, and dates contain slashes too: 01/06/2025 is a single
  // value here.
  EXPECT_EQ(Fila("SELECT FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_SUBFAMILIA_, FIDE_TT_MARCA_, FIDE_TT_INICIO, "
                 "FIDE_TT_FIN, FIDE_TT_PTOS_ACUM FROM FIDE_DETALLE_TIPO_TARJETA"),
            "5/<null>/<null>/B/01/06/2025/<null>/7");

  TDetalleTjtaFidelizacion suelta;
  EXPECT_EQ(suelta.Insertar(Sql()), 0) << "a rule of no type writes nothing";
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FIDE_DETALLE_TIPO_TARJETA"), 1);
}

TEST_F(FidelizacionTest, ARuleReadFromARowWithoutANameColumnFails) {
  // RDB$DATABASE holds one row, so this yields a single made-up rule. The brand's code is there
  // but its name column is missing.
  Query().SQL().SetText(
      "SELECT 'A' AS FIDE_TT_ARTICULO_, 'Art' AS NOMBRE_ART, 'S' AS FIDE_TT_SUBFAMILIA_, 'Sub' AS NOMBRE_SUBF, "
      "'B' AS FIDE_TT_MARCA_, 3 AS FIDE_TT_PTOS_ACUM, 1 AS FIDE_TT_IMP_ACUM, CAST(NULL AS DATE) AS FIDE_TT_INICIO, "
      "CAST(NULL AS DATE) AS FIDE_TT_FIN FROM RDB$DATABASE");
  Query().Open();
  TDetalleTjtaFidelizacion regla;
  // The missing column is reported by the result, not by an exception, and what was read before it
  // stays. The checks below show the order: article, subfamily, brand and then the figures.
  EXPECT_FALSE(regla.LeerDeDataSet(Query()));
  Query().Close();
  ASSERT_NE(regla.GetArticulo(), nullptr);
  ASSERT_NE(regla.GetSubFamilia(), nullptr);
  EXPECT_EQ(regla.GetMarca(), nullptr);
  EXPECT_EQ(regla.Datos().PtosAcum, 0) << "reading stopped at the brand";

  // A copy takes the other rule's objects and only those.
  TDetalleTjtaFidelizacion otra;
  // Set so that the copy has something to drop: the source rule has no brand, and this one must
  // not survive.
  otra.SetMarca("M");
  otra.Copiar(regla);
  EXPECT_EQ(otra.GetMarca(), nullptr);
  ASSERT_NE(otra.GetArticulo(), nullptr);
  EXPECT_EQ(otra.GetArticulo()->Datos().Articulo, "A");
  // Compared by address: the copy holds an article of its own and does not share the source's.
  EXPECT_NE(otra.GetArticulo(), regla.GetArticulo());
}

// Card types ------------------------------------------------------------------------------------

TEST_F(FidelizacionTest, ATypeWritesBlankTextsAndNonPositiveFiguresAsNull) {
  TTipoTarjetaFidelizacion tipo;
  EXPECT_TRUE(tipo.Datos().CanjeArt) << "a new type";
  tipo.Datos().Tipo = 5;
  // A text of blanks is stored as NULL, but the account below keeps its spaces. Trimming decides
  // whether there is a text and does not change what is written.
  tipo.Datos().Descripcion = "   ";
  tipo.Datos().CtaContable = " 4300 ";
  tipo.Datos().PuntosAcum = 0;
  tipo.Datos().ImporteAcum = 10;
  tipo.Datos().ImpMinVenta = -1;
  tipo.Datos().EquivPuntos = 3;
  // Left for the type to write: its Insertar stores the rules as well, under the type's number.
  tipo.NuevoDetalle().SetArticulo("A");
  EXPECT_EQ(tipo.Insertar(Sql()), 1);
  ExpectFlags(tipo, {false, false, false}, "inserted");
  EXPECT_EQ(Fila("SELECT FIDE_TT_DESCRIPCION, FIDE_TT_CTA_CONTABLE, FIDE_TT_PUNTOS_ACUM, FIDE_TT_IMPORTE_ACUM, "
                 "FIDE_TT_IMP_MIN_VENTA, FIDE_TT_EQUIV_PUNTOS, FIDE_TT_TODOS_ART, FIDE_TT_CANJE_ART, "
                 "FIDE_TT_SINCRONIZADO FROM FIDE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 5"),
            "<null>/ 4300 /<null>/10/<null>/3/S/S/N");
  EXPECT_EQ(Valor("SELECT LIST(FIDE_TT_TIPO_ || ':' || FIDE_TT_ARTICULO_) FROM FIDE_DETALLE_TIPO_TARJETA"), "5:A");

  // Clearing does not give the state of a new type: CanjeArt is true after construction and false
  // after Limpiar.
  tipo.Limpiar();
  EXPECT_FALSE(tipo.Datos().CanjeArt) << "a cleared type";
  EXPECT_TRUE(tipo.Datos().TodosArt);
  EXPECT_EQ(tipo.Detalles().GetCount(), 0);
}

TEST_F(FidelizacionTest, ATypeLoadsCopiesAndRewritesItsRules) {
  // The columns left out take their defaults in the table, which is what the check of CanjeDto
  // reads.
  Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION, FIDE_TT_TODOS_ART, FIDE_TT_IMP_DTO) "
       "VALUES (5, 'Oro', 'N', 2.5)");
  Regla("FIDE_TT_ARTICULO_", "A", 1);
  Regla("FIDE_TT_SUBFAMILIA_", "S", 2, kMarzo, kFinMarzo);
  TTipoTarjetaFidelizacion tipo;
  tipo.Datos().Tipo = 5;
  EXPECT_EQ(tipo.Consultar(Query()), 1);
  ExpectFlags(tipo, {false, false, true}, "loaded");
  EXPECT_EQ(tipo.GetDescripcion(), "Oro");
  EXPECT_FALSE(tipo.Datos().TodosArt);
  EXPECT_TRUE(tipo.Datos().CanjeDto) << "the column's default";
  EXPECT_EQ(tipo.Datos().ImpDto, 2.5);
  ASSERT_EQ(tipo.Detalles().GetCount(), 2);

  TTipoTarjetaFidelizacion copia;
  copia.Copiar(tipo);
  // Changed after the copy on purpose. The copied rules point to their new owner, so they are
  // inserted under 6 and not under the 5 they came from.
  copia.Datos().Tipo = 6;
  ASSERT_EQ(copia.Detalles().GetCount(), 2);
  EXPECT_EQ(copia.GetDetalle(0).GetTipoTarjeta(), &copia);
  copia.Insertar(Sql());
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 6"), 2);

  // The two stored rules are dropped from the object and one is added. The update has to remove
  // the old rows too, or the list read below would hold more than B.
  tipo.LimpiarDetalles();
  tipo.NuevoDetalle().SetMarca("B");
  EXPECT_EQ(tipo.Modificar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT LIST(FIDE_TT_MARCA_) FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 5"), "B");

  EXPECT_EQ(tipo.Eliminar(Sql()), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 5"), 1)
      << "deleting a type leaves its rules";
  // Type 6 was already inserted above, so its key is taken.
  EXPECT_THROW(copia.Insertar(Sql()), EIBError) << "an insert's failure raises";
}

// Cards ---------------------------------------------------------------------------------------------

TEST_F(FidelizacionTest, ACustomerReadsItsCardAndHoldsIt) {
  Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_PUNTOS_ACUM, FIDE_TT_IMPORTE_ACUM) VALUES (5, 2, 10)");
  Exec("INSERT INTO CLIENTE (CLIENTE_, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA) "
       "VALUES (901, 'T-1', 5, 40, 'S')");
  // Type 9 has no row of its own, and a null TFIDE_ACTIVA reads as not active.
  Exec("INSERT INTO CLIENTE (CLIENTE_, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_ACTIVA) VALUES (902, 'T-2', 9, NULL)");
  Exec("INSERT INTO CLIENTE (CLIENTE_, TFIDE_NUMERO_, TFIDE_ACTIVA) VALUES (903, 'T-3', 'N')");
  const std::tuple<int, const char*, int, bool> casos[] = {{901, "T-1", 5, true}, {902, "T-2", 9, false}, {903, "T-3", 0, false}};
  for (const auto& [numero, tarjeta, tipo, activa] : casos) {
    SCOPED_TRACE(tarjeta);
    // A new customer for each row, so that no value of the card before can pass for one that was
    // read.
    TCliente c;
    c.Datos().Cliente = numero;
    ASSERT_EQ(c.Consultar(Query()), 1);
    ExpectFlags(c, {false, false, true}, "loaded");
    const TTarjetaFidelizacion& t = c.GetTarjeta();
    EXPECT_EQ(t.Datos().Numero, tarjeta);
    EXPECT_EQ(t.Datos().Activa, activa);
    EXPECT_EQ(t.Datos().Cliente, numero);
    EXPECT_EQ(t.GetTitular(), &c);
    EXPECT_EQ(t.GetTipoTarjeta().Datos().Tipo, tipo) << "also when the type's row is missing";
  }
  TCliente c;
  c.Datos().Cliente = 901;
  c.Consultar(Query());
  EXPECT_EQ(c.GetTarjeta().Datos().Saldo, 40);
  EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().Datos().ImporteAcum, 10) << "the type comes with the row";

  TCliente copia;
  copia.Copiar(c);
  EXPECT_EQ(copia.GetTarjeta().Datos().Numero, "T-1");
  // The holder is a pointer to the customer, so the copy has to set its own: one copied as it was
  // would still lead to `c`.
  EXPECT_EQ(copia.GetTarjeta().GetTitular(), &copia);
  copia.Limpiar();
  EXPECT_EQ(copia.GetTarjeta().Datos().Numero, "");
  // A cleared card is active, although a null in the column reads as inactive.
  EXPECT_TRUE(copia.GetTarjeta().Datos().Activa);

  TCliente ninguno;
  ninguno.Datos().Cliente = 99999;
  EXPECT_EQ(ninguno.Consultar(Query()), 0);
}

TEST_F(FidelizacionTest, ACardIsWrittenInItsHoldersRow) {
  Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_) VALUES (5)");
  Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_MARCA_, FIDE_TT_PTOS_ACUM) VALUES (5, 'B', 1)");
  // Stored as synchronized so that the change to N made by writing the card can be seen.
  Exec("INSERT INTO CLIENTE (CLIENTE_, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_FECHA_CONSOL, TFIDE_ACTIVA, "
       "SINCRONIZADO) VALUES (901, 'T-1', 5, 40, '2024-12-31 10:00', 'S', 'S')");

  TTarjetaFidelizacion suelta;
  suelta.Datos().Numero = "NO-EXISTE";
  EXPECT_EQ(suelta.Consultar(Query()), 0);
  suelta.Datos().Numero = std::string(40, 'X');
  EXPECT_EQ(suelta.Consultar(Query()), 0) << "a number longer than the column finds nothing";
  suelta.Datos().Numero = "T-1";
  EXPECT_EQ(suelta.Consultar(Query()), 1);
  EXPECT_EQ(suelta.GetTipoTarjeta().Detalles().GetCount(), 1) << "the type with its rules";
  // The card was found by its number, but without a holder there is no customer row to write to.
  EXPECT_THROW(suelta.Modificar(Sql()), std::logic_error) << "no holder";

  TCliente c;
  c.Datos().Cliente = 901;
  c.Consultar(Query());
  TTarjetaFidelizacion& t = c.GetTarjeta();
  t.Datos().Saldo = 55;
  // A zero date is written as NULL.
  t.Datos().FechaConsol = 0;
  t.Datos().Activa = false;
  EXPECT_EQ(t.Modificar(Sql()), 1);
  ExpectFlags(t, {false, false, true}, "written");
  EXPECT_EQ(Fila("SELECT TFIDE_TIPO_, TFIDE_SALDO, TFIDE_FECHA_CONSOL, TFIDE_ACTIVA, SINCRONIZADO FROM CLIENTE "
                 "WHERE CLIENTE_ = 901"),
            "5/55/<null>/N/N");
  // The holder's row already exists and is changed by Modificar, so an insert has nothing to write
  // and reports 0 rows.
  EXPECT_EQ(t.Insertar(Sql()), 0);

  t.Datos().Numero = "T-9";
  EXPECT_EQ(t.Modificar(Sql()), 0) << "a number that is not the stored one writes nothing";

  // The object still holds T-9 while the row has T-1, and the removal works all the same: unlike
  // the update, it does not depend on the number.
  EXPECT_EQ(t.Eliminar(Sql()), 1);
  ExpectFlags(t, {false, false, false}, "removed");
  // The customer stays. Just the card's columns are emptied.
  EXPECT_EQ(Fila("SELECT CLIENTE_, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA FROM CLIENTE "
                 "WHERE CLIENTE_ = 901"),
            "901/<null>/<null>/<null>/<null>");
}

}  // namespace
