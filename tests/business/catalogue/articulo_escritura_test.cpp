/*
 * Checks how an article and its satellite rows are inserted, updated and deleted, and what happens
 * when a write fails. The helpers fill the article's lists in memory, a write method sends them to
 * the database, and the tables are then read back as texts joined with slashes, with NULL shown as
 * <null>. Updates treat the lists in memory as the wanted state, so what is missing from a list
 * can be deleted from its table. Tests that repeat cases wrap each one in a savepoint, so every
 * case starts from the same rows. The last two tests use databases of their own for a missing
 * table and a locked row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/alergeno.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/codigo_barras.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/ref_proveedor.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/ficheros.h"
#include "business/parties/proveedor.h"
#include "business/catalogue/impresora.h"
#include "business/catalogue/monitor_cocina.h"
#include "business/pricing/tasa.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

using Filas_ = std::vector<std::string>;

// The article's list owns the new row and the reference returned is just a way to fill it in. The
// maximum is fixed at 20, which is the 20 that appears in the expected warehouse rows.
TAlmacen& AgregarAlmacen(TArticulo& a, const std::string& codigo, double stock) {
  TAlmacen& fila = a.Almacenes().Agregar(std::make_unique<TAlmacen>());
  fila.Datos().Almacen = codigo;
  fila.Datos().Stock = stock;
  fila.Datos().ExMax = 20;
  return fila;
}

// Adds the code to the article's own list, not to a breakdown, so it is stored with DESGLOSE_ 0.
void AgregarCodigo(TArticulo& a, const std::string& codigo) {
  a.CodigosBarras().Agregar(std::make_unique<TCodigoBarras>()).Datos().Codigo = codigo;
}

void AgregarReferencia(TArticulo& a, const std::string& referencia, const std::string& proveedor) {
  TRefProveedor& r = a.RefsProveedor().Agregar(std::make_unique<TRefProveedor>());
  r.Datos().RefArticulo = referencia;
  r.Datos().Proveedor = proveedor;
}

void AgregarPropiedad(TArticulo& a, const std::string& codigo) {
  a.GetPropiedades().Agregar(std::make_unique<TPropiedad>()).Datos().Propiedad = codigo;
}

// A breakdown of `a` with values of TALLA and TONO and stock in `almacen`.
TDesglose& AgregarDesglose(TArticulo& a, int numero, const std::string& talla, const std::string& tono,
                           const std::string& almacen, double stock) {
  TDesglose& d = a.GetDesgloses().Agregar(std::make_unique<TDesglose>());
  d.Datos().Desglose = numero;
  // The price comes from the number, so breakdown 1 is stored with 100 and breakdown 2 with 200,
  // and swapped rows would be noticed.
  d.Datos().Tarifa1 = numero * 100;
  for (const auto& [propiedad, valor] : {std::pair{"TALLA", talla}, std::pair{"TONO", tono}}) {
    auto v = std::make_unique<TValorPropiedad>();
    v->Datos().Valor = valor;
    // The value creates and keeps its own property object; only the code is filled in, which is
    // enough to write the value row.
    v->CrearPropiedad().Datos().Propiedad = propiedad;
    d.AgregarValor(std::move(v));
  }
  auto s = std::make_unique<TStock>();
  s->GetAlmacen().Datos().Almacen = almacen;
  s->Datos().Stock = stock;
  // The stock is moved into the breakdown, so it has to be filled in before this line.
  d.AgregarStock(std::move(s));
  return d;
}

class ArticuloEscrituraTest : public BaseDatosCatalogo {
 protected:
  // Supplies the rows the written articles refer to: VAT types, a fee, a unit, warehouses and an
  // extras group.
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    PropiedadesTallaYTono();
    Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
    Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
    Exec("INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, IMPORTE_TASA) "
         "VALUES (3, 'Ecotasa', 1, 2, 2.5)");
    Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION) VALUES ('PZ', 'Piezas')");
    for (const char* almacen : {"01", "02", "03"})
      Exec(std::string("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('") + almacen + "', 'Almacén " + almacen + "')");
    // The group's minimum of 3 differs from the 1 the article sets, so the link row shows whose
    // limit was stored.
    Exec("INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA, MINIMO) VALUES ('GE1', 'Salsas', 3)");
  }

  // Sorts by the first two columns, so the list passed in must name at least two. Calls interested
  // in a single column add ARTICULO_ for that reason.
  static Filas_ De(const std::string& columnas, const std::string& tabla, const std::string& articulo = "RT1") {
    return Filas("SELECT " + columnas + " FROM " + tabla + " WHERE ARTICULO_ = '" + articulo + "' ORDER BY 1, 2");
  }
  static int Cuantas(const std::string& tabla, const std::string& articulo = "RT1") {
    return Contar("SELECT COUNT(*) FROM " + tabla + " WHERE ARTICULO_ = '" + articulo + "'");
  }

  // Every part of an article that Insertar writes.
  static void Llenar(ArticuloConObjetos& ao) {
    // Values are chosen to differ from one another wherever two columns could be confused. The
    // warehouse, tax and fee codes match rows inserted in SetUp.
    TArticulo& a = ao.articulo;
    TDatosArticulo& d = a.Datos();
    d.Articulo = "RT1";
    d.Nombre = "Camiseta técnica";
    d.Tarifa1 = 12.5;
    d.Tarifa3S = 30;
    d.MargenComT2 = 40;
    d.MargenFijo = true;
    d.Grupo = "ROPA";
    d.Posicion = 4;
    d.Fuente = {"Verdana", 255, 10, TEstiloFuente::Subrayado};
    d.ImpTasa = 2.5;
    d.CtaConTasaVen = "7000";
    d.PorDtoMaximo = 15;
    d.IntstCn8 = 6109;
    d.ArtWeb = true;
    d.Facturable = 'N';
    d.FormulaStock = "p1";
    // Dates count days from 30 December 1899, so 45000 is 15 March 2023, the date expected after
    // the insert.
    d.FechaBaja = 45000;
    ao.objetos.Magnitud().Datos().Magnitud = "PZ";
    ao.objetos.Iva().Datos().Iva = 1;
    a.GetIvaCompra().Datos().Iva = 2;
    ao.objetos.SubFamilia().Datos().SubFamilia = "SF1";
    // The family is given twice, F1 through the subfamily and OTRA directly. The row must store
    // F1: the subfamily's family wins.
    ao.objetos.FamiliaSubFamilia().Datos().Familia = "F1";
    ao.objetos.Familia().Datos().Familia = "OTRA";
    // This one supplier ends up in three places: ULTPROVEEDOR and PROVEEDOR_ of the article, and
    // the usual supplier of every reference, including R-2, which belongs to P2.
    ao.objetos.Proveedor().Datos().Proveedor = "P1";
    a.GetMarca().Datos().Marca = "M1";
    TTasa& tasa = a.CrearTasa();
    tasa.Datos().Tasa = 3;
    AgregarAlmacen(a, "01", 5);
    AgregarAlmacen(a, "02", 7);
    AgregarCodigo(a, "8400001");
    AgregarCodigo(a, "8400002");
    AgregarReferencia(a, "R-1", "P1");
    AgregarReferencia(a, "R-2", "P2");
    AgregarPropiedad(a, "TALLA");
    AgregarPropiedad(a, "TONO");
    // The bar code hangs from the breakdown, so it goes to the same table as the article's codes
    // but with DESGLOSE_ 1.
    AgregarDesglose(a, 1, "S", "R", "01", 3).AgregarCodigoBarras(std::make_unique<TCodigoBarras>()).Datos().Codigo =
        "BD1";
    AgregarDesglose(a, 2, "M", "A", "02", 4);
    TGrupoExtraArticulo& grupo = a.GruposExtra().Agregar(std::make_unique<TGrupoExtraArticulo>());
    grupo.Datos().GrupoExtra = "GE1";
    grupo.Datos().Orden = 2;
    grupo.Datos().Minimo = 1;
    a.Impresoras().Agregar(std::make_unique<TImpresora>()).DatosDispositivo().Codigo = "IMP1";
    a.MonitoresCocina().Agregar(std::make_unique<TMonitorCocina>()).DatosDispositivo().Codigo = "MON1";
    a.Alergenos().Agregar(std::make_unique<TAlergeno>()).DatosDispositivo().Codigo = "AL1";
    auto fichero = std::make_unique<TFicheroAdjunto>();
    fichero->SetPath("ficha.pdf");
    fichero->SetContenido("%PDF");
    a.GetFicheros()->Agregar(std::move(fichero));
  }
};

// Follows one article through its whole life, each stage starting from what the previous one left
// in the tables.
TEST_F(ArticuloEscrituraTest, AnArticleRoundTripsThroughInsertLoadUpdateAndDelete) {
  {
    // The block ends the life of the written article, so the later load has to take everything
    // from the database.
    ArticuloConObjetos ao;
    Llenar(ao);
    EXPECT_EQ(ao.articulo.Insertar(Sql()), 1);
    // An inserted article is neither new nor modified, but it does not count as loaded either.
    ExpectFlags(ao.articulo, {false, false, false}, "inserted");
  }
  // Flags are stored in two ways: MARGENFIJO, ARTWEB and EXTRASAUTO as 1 or 0, AFECTA_STOCK and
  // SINCRONIZADO as S or N. The underlined font is style 2, and PORTASA is NULL because only an
  // amount was given.
  EXPECT_EQ(Fila("SELECT NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, TARIFA1, TARIFA3S, MARGENCOMT2, "
                 "MARGENFIJO, ULTPROVEEDOR, PROVEEDOR_, GRUPO_, POSICION, FONTNAME, FONTCOLOR, FONTSIZE, FONTSTYLE, "
                 "TASA_, PORTASA, IMPTASA, CTACONTASAVEN, PORDTO_MAXIMO, INTST_CN8, ARTWEB, FACTURABLE, MARCA_, "
                 "FORMULASTOCK, EXTRASAUTO, AFECTA_STOCK, SINCRONIZADO, DESCRIPCION2N FROM ARTICULO "
                 "WHERE ARTICULO_ = 'RT1'"),
            "Camiseta técnica/PZ/1/2/SF1/F1/12.5/30/40/1/P1/P1/ROPA/4/Verdana/255/10/2/3/<null>/2.5/7000/15/6109/1/N/"
            "M1/p1/1/S/N/<null>");
  // Both sides come from the database, so the comparison does not depend on how a date is turned
  // into text.
  EXPECT_EQ(Valor("SELECT FECHABAJA FROM ARTICULO WHERE ARTICULO_ = 'RT1'"),
            Valor("SELECT CAST('2023-03-15' AS DATE) FROM RDB$DATABASE"));
  // The creation date is set during the insert and cannot be known exactly, so the test only asks
  // that it is less than a day old.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM ARTICULO WHERE ARTICULO_ = 'RT1' AND FECHAALTA > CURRENT_TIMESTAMP - 1"), 1);
  // The article's subfamily is copied into each warehouse row.
  EXPECT_EQ(De("ALMACEN_, STOCK, EXMAX, SUBFAMILIA_", "ARTALMACEN"), (Filas_{"01/5/20/SF1", "02/7/20/SF1"}));
  EXPECT_EQ(De("CODIGO_, DESGLOSE_", "CODIGOBARRAS"), (Filas_{"8400001/0", "8400002/0", "BD1/1"}));
  EXPECT_EQ(De("REFARTICULO_, PROVEEDOR_, PROVEEDORHABITUAL_", "REFSPROVEEDOR"), (Filas_{"R-1/P1/P1", "R-2/P2/P1"}));
  EXPECT_EQ(De("PROPIEDAD_, ARTICULO_", "ART_PROP"), (Filas_{"TALLA/RT1", "TONO/RT1"}));
  EXPECT_EQ(De("DESGLOSE_, TARIFA1", "DESGLOSE"), (Filas_{"1/100", "2/200"}));
  EXPECT_EQ(De("DESGLOSE_, PROPIEDAD_, VALOR_", "DESG_PROP_VAL"), (Filas_{"1/TALLA/S", "1/TONO/R", "2/TALLA/M", "2/TONO/A"}));
  EXPECT_EQ(De("DESGLOSE_, ALMACEN_, STOCK", "DESG_ALMACEN"), (Filas_{"1/01/3", "2/02/4"}));
  EXPECT_EQ(De("GRUPOEXTRA_, ORDENEXTRA, MINEXTRAS, MAXEXTRAS", "ARTGRUPOEXTRA"), Filas_{"GE1/2/1/<null>"});
  EXPECT_EQ(De("CODIMPRE_, ARTICULO_", "ARTIMPRE"), Filas_{"IMP1/RT1"});
  EXPECT_EQ(De("CODMON_, ARTICULO_", "ARTMONITOR"), Filas_{"MON1/RT1"});
  EXPECT_EQ(De("CODALER_, ARTICULO_", "ARTALER"), Filas_{"AL1/RT1"});
  EXPECT_EQ(De("PATH, DOCUMENTO", "FICHERO_ARTICULO"), Filas_{"ficha.pdf/%PDF"});

  // The complete load reads back what it loads (the missing combinations of the
  // two properties too); the article's bar codes and supplier references are not
  // among it.
  ArticuloConObjetos ao;
  ao.articulo.Datos().Articulo = "RT1";
  ASSERT_EQ(ao.articulo.ConsultarCompleto(Query(), false), 1);
  TArticulo& a = ao.articulo;
  // The load generated combinations that are not in the tables, which is why the article is marked
  // as modified just after being read.
  ExpectFlags(a, {false, true, true}, "loaded, with combinations to store");
  EXPECT_EQ(a.Datos().Nombre, "Camiseta técnica");
  EXPECT_EQ(a.Datos().Fuente.Estilo, TEstiloFuente::Subrayado);
  EXPECT_EQ(a.Datos().Facturable, 'N');
  EXPECT_EQ(a.Datos().PorDtoMaximo, 15);
  EXPECT_EQ(ao.objetos.SubFamilia().Datos().SubFamilia, "SF1");
  EXPECT_EQ(ao.objetos.Iva().Datos().PorIva, 21);
  EXPECT_EQ(a.GetIvaCompra().Datos().PorIva, 10);
  ASSERT_NE(a.GetTasa(), nullptr);
  EXPECT_EQ(a.GetTasa()->Datos().NombreTasa, "Ecotasa");
  EXPECT_EQ(a.GetTasa()->GetIvaCompra().Datos().PorIva, 10);
  EXPECT_EQ(a.GetTasa()->GetIvaVenta().Datos().PorRec, 5.2);
  EXPECT_EQ(a.GetPropiedades().GetCount(), 2);
  // Two breakdowns are stored and four more are generated for the missing combinations of size and
  // tone.
  ASSERT_EQ(a.GetDesgloses().GetCount(), 6);
  EXPECT_EQ(a.GetDesglose(1).GetTextoValoresCorto(), "Mediana, Azul");
  ASSERT_EQ(a.GetDesglose(0).CodigosBarras().GetCount(), 1);
  EXPECT_EQ(a.GetDesglose(0).CodigosBarras().GetItem(0).Datos().Codigo, "BD1");
  EXPECT_EQ(a.GetFicheros()->GetCount(), 1);
  EXPECT_EQ(a.CodigosBarras().GetCount() + a.RefsProveedor().GetCount() + a.Impresoras().GetCount(), 0);
  // Warehouses and extras groups are loaded separately. Loading the groups matters for the update
  // below: the list must hold GE1 for its link to be written again.
  EXPECT_EQ(a.CargarAlmacenes(Query()), 2);
  EXPECT_EQ(a.CargarGruposExtra(Query()), 1);

  // Update: one warehouse gone and one new, one bar code and one reference replaced,
  // a breakdown changed and one added, other links.
  a.Datos().Nombre = "Camiseta";
  // Emptying the list and adding 01 and 03 is what makes the update delete 02, change 01 and
  // insert 03.
  a.LimpiarAlmacenes();
  AgregarAlmacen(a, "01", 50);
  AgregarAlmacen(a, "03", 9);
  // The load did not bring the bar codes, so this list starts empty. Naming 8400001 again keeps
  // it, and 8400002, which is not named, must be deleted.
  AgregarCodigo(a, "8400001");
  AgregarCodigo(a, "8400003");
  AgregarReferencia(a, "R-1", "P1");
  AgregarReferencia(a, "R-3", "P1");
  a.GetDesglose(0).Datos().Tarifa1 = 111;
  // The change of price needs the flag to be saved. Breakdown 2 is not flagged and keeps its 200,
  // and the generated ones left unflagged do not reach the table.
  a.GetDesglose(0).SetModificado(true);
  // Index 5 is the sixth breakdown, so it is stored as number 6, with price 0 because none is set.
  TDesglose& nuevo = a.GetDesglose(5);  // M, V: generated, not stored yet
  auto stock = std::make_unique<TStock>();
  stock->GetAlmacen().Datos().Almacen = "03";
  stock->Datos().Stock = 6;
  nuevo.AgregarStock(std::move(stock));
  nuevo.SetModificado(true);
  a.Impresoras().Agregar(std::make_unique<TImpresora>()).DatosDispositivo().Codigo = "IMP2";
  a.GetFicheros()->Limpiar();
  EXPECT_EQ(a.ActualizarArticulo(Sql(), Query(), true), 1);
  ExpectFlags(a, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'RT1'"), "Camiseta");
  EXPECT_EQ(De("ALMACEN_, STOCK", "ARTALMACEN"), (Filas_{"01/50", "03/9"}));
  // BD1 belongs to a breakdown and survives, although the article's own list does not contain it.
  EXPECT_EQ(De("CODIGO_, DESGLOSE_", "CODIGOBARRAS"), (Filas_{"8400001/0", "8400003/0", "BD1/1"}));
  EXPECT_EQ(De("REFARTICULO_, PROVEEDOR_", "REFSPROVEEDOR"), (Filas_{"R-1/P1", "R-3/P1"}));
  EXPECT_EQ(De("DESGLOSE_, TARIFA1", "DESGLOSE"), (Filas_{"1/111", "2/200", "6/0"}));
  EXPECT_EQ(De("DESGLOSE_, ALMACEN_, STOCK", "DESG_ALMACEN"), (Filas_{"1/01/3", "2/02/4", "6/03/6"}));
  EXPECT_EQ(Filas("SELECT PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'RT1' AND DESGLOSE_ = 6 ORDER BY 1"),
            (Filas_{"TALLA/M", "TONO/V"}));
  EXPECT_EQ(De("GRUPOEXTRA_, MINEXTRAS", "ARTGRUPOEXTRA"), Filas_{"GE1/1"});
  EXPECT_EQ(De("CODIMPRE_, ARTICULO_", "ARTIMPRE"), Filas_{"IMP2/RT1"});
  EXPECT_EQ(De("CODALER_, ARTICULO_", "ARTALER"), Filas_{}) << "the article holds no allergens now";
  EXPECT_EQ(De("PROPIEDAD_, ARTICULO_", "ART_PROP"), (Filas_{"TALLA/RT1", "TONO/RT1"}));
  EXPECT_EQ(Cuantas("FICHERO_ARTICULO"), 0);

  // Delete: stock rows, every bar code and the references go with the row; the
  // other satellites stay where they are.
  EXPECT_EQ(a.Eliminar(Sql()), 1);
  ExpectFlags(a, {false, false, false}, "deleted");
  for (const char* tabla : {"ARTICULO", "ARTALMACEN", "CODIGOBARRAS", "REFSPROVEEDOR"})
    EXPECT_EQ(Cuantas(tabla), 0) << tabla;
  for (const char* tabla : {"DESGLOSE", "DESG_PROP_VAL", "DESG_ALMACEN", "ART_PROP", "ARTGRUPOEXTRA", "ARTIMPRE"})
    EXPECT_GT(Cuantas(tabla), 0) << tabla;
}

// Each case provokes a different database error and expects it to come out of the write method as
// an exception, not to be swallowed or turned into a count.
TEST_F(ArticuloEscrituraTest, EveryFailureReachesTheCaller) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('EXIS', 'Guardado')");
  // The stored breakdown 1 is what the update case collides with, since its article was never
  // loaded and sends its own number 1.
  Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('EXIS', 1)");
  struct Caso {
    const char* que;
    std::function<void(ArticuloConObjetos&)> preparar;
    std::function<void(ArticuloConObjetos&)> escribir;
    const char* restriccion;  // the constraint the error names
  };
  const Caso casos[] = {
      {"a new article's breakdown insert",
       [](ArticuloConObjetos& ao) {
         ao.articulo.Datos().Articulo = "NUEVO";
         AgregarDesglose(ao.articulo, 1, "S", "R", "01", 1);
         // Number 1 is repeated on purpose, so the second insert breaks the primary key after the
         // article row and the first breakdown have been written.
         AgregarDesglose(ao.articulo, 1, "M", "R", "01", 1);
       },
       [](ArticuloConObjetos& ao) { ao.articulo.Insertar(Sql()); }, "PK_DESGLOSE"},
      {"an update's breakdown save",
       [](ArticuloConObjetos& ao) {
         ao.articulo.Datos().Articulo = "EXIS";
         AgregarDesglose(ao.articulo, 1, "S", "R", "01", 1).SetModificado(true);
       },
       [](ArticuloConObjetos& ao) { ao.articulo.Modificar(Sql()); }, "PK_DESGLOSE"},
      {"a property-link insert after the delete",
       [](ArticuloConObjetos& ao) {
         ao.articulo.Datos().Articulo = "EXIS";
         AgregarPropiedad(ao.articulo, "TALLA");
         // The old links are deleted first, so a single TALLA would pass; the second one in the
         // list is what breaks the key.
         AgregarPropiedad(ao.articulo, "TALLA");
       },
       [](ArticuloConObjetos& ao) { ao.articulo.Modificar(Sql()); }, "PK_ART_PROP"},
      {"deleting an article another row refers to",
       [](ArticuloConObjetos& ao) {
         ao.articulo.Datos().Articulo = "EXIS";
         // The recipe row refers to EXIS, so the foreign key refuses the delete of the article.
         Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_) VALUES ('EXIS-R', 'EXIS')");
       },
       [](ArticuloConObjetos& ao) { ao.articulo.Eliminar(Sql()); }, "FK_COMBINADO_ARTICULO"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Exec("SAVEPOINT CASO");
    ArticuloConObjetos ao;
    c.preparar(ao);
    try {
      c.escribir(ao);
      // Records the failure without leaving the loop, so the rollback below still runs and the
      // next case starts with the right rows.
      ADD_FAILURE() << "no error";
    } catch (const EIBError& e) {
      // Looks for the constraint name in the message, because an error for some other reason would
      // otherwise pass as the expected one.
      EXPECT_NE(std::string(e.what()).find(c.restriccion), std::string::npos) << e.what();
    }
    Exec("ROLLBACK TO SAVEPOINT CASO");
  }
}

TEST_F(ArticuloEscrituraTest, ADeleteThatFailsLeavesTheSatellitesToTheCallersRollback) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('EXIS', 'Guardado')");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_) VALUES ('EXIS', '01')");
  // The code belongs to breakdown 2, not to the article itself, and must be deleted as well.
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('84', 'EXIS', 2)");
  Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_) VALUES ('EXIS-R', 'EXIS')");
  Exec("SAVEPOINT ANTES");
  ArticuloConObjetos ao;
  ao.articulo.Datos().Articulo = "EXIS";
  // The satellites are deleted before the article row, and the reference from COMBINADO then stops
  // the article. The method does not put anything back, so the caller has to roll back.
  EXPECT_THROW(ao.articulo.Eliminar(Sql()), EIBError);
  EXPECT_EQ(Cuantas("ARTALMACEN", "EXIS") + Cuantas("CODIGOBARRAS", "EXIS"), 0) << "deleted before the row failed";
  Exec("ROLLBACK TO SAVEPOINT ANTES");
  // One row in each of the three tables, hence 3: the rollback restores what the failed delete had
  // removed.
  EXPECT_EQ(Cuantas("ARTALMACEN", "EXIS") + Cuantas("CODIGOBARRAS", "EXIS") + Cuantas("ARTICULO", "EXIS"), 3);
}

TEST_F(ArticuloEscrituraTest, AnEmptyArticleStoresNulls) {
  // Without held objects the unit, sale VAT, family and supplier have nowhere to come from, and
  // the insert must cope with that.
  TArticulo a;  // no held objects attached
  a.Datos().Articulo = "VACIO";
  // The style is set explicitly because Ninguno is the value stored as NULL; bold is stored as 0.
  a.Datos().Fuente.Estilo = TEstiloFuente::Ninguno;
  EXPECT_EQ(a.Insertar(Sql()), 1);
  // Codes left empty and amounts left unset must be stored as NULL, not as an empty text or 0.
  const char* nulas[] = {"MAGNITUD_", "IVA_", "IVACOMPRA_", "SUBFAMILIA_", "FAMILIA_", "GRUPO_", "MARCA_",
                         "TASA_", "PORTASA", "IMPTASA", "CTACONTASAVEN", "CTACONTASACOM", "INTST_CN8",
                         "PORDTO_MAXIMO", "FECHABAJA", "DESCRIPCION2N", "TIPO2N", "FONTSTYLE"};
  for (const char* columna : nulas)
    EXPECT_EQ(Valor(std::string("SELECT ") + columna + " FROM ARTICULO WHERE ARTICULO_ = 'VACIO'"), "<null>")
        << columna;
  // The text starts with a slash because ULTPROVEEDOR is stored as an empty text and not as NULL.
  // The other three are the values an untouched article carries.
  EXPECT_EQ(Fila("SELECT ULTPROVEEDOR, FACTURABLE, ORDART, COLORBOTON FROM ARTICULO WHERE ARTICULO_ = 'VACIO'"),
            "/S/1/6671237");
}

// A zero percentage or amount is stored as NULL, so the row shows which kind of fee was given.
// Styles bold, italic and struck out are stored as 0, 1 and 3.
TEST_F(ArticuloEscrituraTest, FeeAndFontColumns) {
  struct Caso {
    const char* que;
    double porTasa, impTasa;
    TEstiloFuente estilo;
    const char* guardado;  // PORTASA/IMPTASA/FONTSTYLE
  };
  const Caso casos[] = {
      {"an amount without percentage, bold", 0, 2.5, TEstiloFuente::Negrita, "<null>/2.5/0"},
      {"a percentage, italic", 4, 0, TEstiloFuente::Cursiva, "4/<null>/1"},
      {"struck out", 0, 0, TEstiloFuente::Tachado, "<null>/<null>/3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Exec("SAVEPOINT CASO");
    ArticuloConObjetos ao;
    ao.articulo.Datos().Articulo = "TASA";
    ao.articulo.Datos().PorTasa = c.porTasa;
    ao.articulo.Datos().ImpTasa = c.impTasa;
    ao.articulo.Datos().Fuente.Estilo = c.estilo;
    // Fee 3 exists from SetUp; the article takes its percentage and amount from its own data, not
    // from the fee's 2.5 row, as the case with 4 shows.
    ao.articulo.CrearTasa().Datos().Tasa = 3;
    ao.articulo.Insertar(Sql());
    EXPECT_EQ(Fila("SELECT PORTASA, IMPTASA, FONTSTYLE FROM ARTICULO WHERE ARTICULO_ = 'TASA'"), c.guardado);
    Exec("ROLLBACK TO SAVEPOINT CASO");
  }
}

// Both ways of updating delete warehouse 02, which is not in the list, and insert 03. They differ
// in whether the stock of a warehouse already stored is overwritten.
TEST_F(ArticuloEscrituraTest, WarehouseRowsFollowTheListAndStockOnlyWhenAsked) {
  struct Caso {
    bool conStock;
    Filas_ guardado;
  };
  // Warehouse 01 is stored with 1 and the list says 11: the row ends with 11 when stock is asked
  // for and keeps 1 otherwise. The maximum of 20 is written in both cases, and the new row takes
  // its stock of 33 in both.
  const Caso casos[] = {{true, {"01/11/20", "03/33/20"}}, {false, {"01/1/20", "03/33/20"}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.conStock);
    Exec("SAVEPOINT CASO");
    Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('RT1')");
    for (const char* almacen : {"01", "02"})
      Exec(std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('RT1', '") + almacen + "', 1)");
    ArticuloConObjetos ao;
    ao.articulo.Datos().Articulo = "RT1";
    AgregarAlmacen(ao.articulo, "01", 11);
    AgregarAlmacen(ao.articulo, "03", 33);
    // The last argument of ActualizarArticulo asks for the stock; Modificar leaves the existing
    // stock as it is.
    if (c.conStock)
      ao.articulo.ActualizarArticulo(Sql(), Query(), true);
    else
      ao.articulo.Modificar(Sql());
    EXPECT_EQ(De("ALMACEN_, STOCK, EXMAX", "ARTALMACEN"), c.guardado);
    Exec("ROLLBACK TO SAVEPOINT CASO");
  }
}

// Deleting what is no longer in a list means comparing stored keys with those in memory. The test
// uses keys that would go wrong if they were pasted into a statement or joined into one text.
TEST_F(ArticuloEscrituraTest, PrunesMatchQuotesPairsAndTrailingBlanksLiterally) {
  Exec("INSERT INTO ARTICULO (ARTICULO_) VALUES ('RT1')");
  // The doubled quote is SQL escaping: the stored warehouse code is A'1.
  for (const char* almacen : {"A''1", "B"})
    Exec(std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_) VALUES ('RT1', '") + almacen + "')");
  for (const char* codigo : {"84'1", "OLD"})
    Exec(std::string("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('") +
         (std::string(codigo) == "84'1" ? "84''1" : codigo) + "', 'RT1', 0)");
  Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('BD', 'RT1', 1)");
  // References: kept (its usual supplier is not rewritten), one whose reference
  // and supplier read like a kept pair once joined with "-#-", one with a trailing
  // blank kept by the same reference without it, and one gone.
  for (const char* valores : {"'R-1', 'P1', 'VIEJO'", "'A-#-B', 'C', ''", "'T ', 'P1', ''", "'R-9', 'P1', ''"})
    Exec(std::string("INSERT INTO REFSPROVEEDOR (ARTICULO_, REFARTICULO_, PROVEEDOR_, PROVEEDORHABITUAL_) "
                     "VALUES ('RT1', ") + valores + ")");
  ArticuloConObjetos ao;
  TArticulo& a = ao.articulo;
  a.Datos().Articulo = "RT1";
  // The new usual supplier reaches only the reference inserted by this update; the kept ones
  // retain VIEJO and the empty text.
  ao.objetos.Proveedor().Datos().Proveedor = "NUEVO";
  AgregarAlmacen(a, "A'1", 0);
  AgregarCodigo(a, "84'1");
  AgregarReferencia(a, "R-1", "P1");
  // Joined with "-#-", this pair and the stored one both read A-#-B-#-C. They must still count as
  // different, so the old row goes and this one is inserted.
  AgregarReferencia(a, "A", "B-#-C");
  // The database ignores trailing blanks when it compares, so T keeps the stored row with the
  // blank instead of adding a second one.
  AgregarReferencia(a, "T", "P1");
  a.Modificar(Sql());
  EXPECT_EQ(De("ALMACEN_, ARTICULO_", "ARTALMACEN"), Filas_{"A'1/RT1"});
  EXPECT_EQ(De("CODIGO_, DESGLOSE_", "CODIGOBARRAS"), (Filas_{"84'1/0", "BD/1"}));
  // The bar added after the reference makes the trailing blank of the kept row visible in the
  // result.
  EXPECT_EQ(De("REFARTICULO_ || '|', PROVEEDOR_, PROVEEDORHABITUAL_", "REFSPROVEEDOR"),
            (Filas_{"A|/B-#-C/NUEVO", "R-1|/P1/VIEJO", "T |/P1/"}));

  // Without bar codes only the article's own go; a breakdown's stay.
  a.LimpiarCodigosBarras();
  a.Modificar(Sql());
  EXPECT_EQ(De("CODIGO_, DESGLOSE_", "CODIGOBARRAS"), Filas_{"BD/1"});
}

// Saving a button's place writes to the profile's row when there is a profile, and to the
// article's own columns when there is none; the other place stays untouched.
TEST_F(ArticuloEscrituraTest, ButtonPlacement) {
  struct Caso {
    const char* perfil;
    const char* grupo;
    Filas_ placement;
    const char* filaArticulo;  // GRUPO_/POSICION
  };
  // A longer profile is cut to 10 characters, so BARRA-LARGO-12 is stored as BARRA-LARG. A blank
  // group with a profile removes the placement of that profile, while an empty group without a
  // profile leaves NULL in the article and still stores the position 7.
  const Caso casos[] = {
      {"BARRA", "BEBIDAS", {"BARRA/BEBIDAS/7", "SALA/POSTRES/1"}, "VIEJO/2"},
      {"BARRA-LARGO-12", "BEBIDAS", {"BARRA-LARG/BEBIDAS/7", "SALA/POSTRES/1"}, "VIEJO/2"},
      {"SALA", "  ", {}, "VIEJO/2"},
      {"", "BEBIDAS", {"SALA/POSTRES/1"}, "BEBIDAS/7"},
      {"", "", {"SALA/POSTRES/1"}, "<null>/7"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.perfil) + "|" + c.grupo);
    Exec("SAVEPOINT CASO");
    Exec("INSERT INTO ARTICULO (ARTICULO_, GRUPO_, POSICION) VALUES ('RT1', 'VIEJO', 2)");
    Exec("INSERT INTO ART_PERFIL (PERFIL_, ARTICULO_, GRUPO_, POSICION) VALUES ('SALA', 'RT1', 'POSTRES', 1)");
    TArticulo a;
    a.Datos().Articulo = "RT1";
    a.Datos().Perfil = c.perfil;
    a.Datos().Grupo = c.grupo;
    a.Datos().Posicion = 7;
    a.GuardarPosicion(Sql());
    Filas_ placement = De("PERFIL_, GRUPO_, POSICION", "ART_PERFIL");
    if (std::string(c.perfil) == "SALA") EXPECT_EQ(placement, Filas_{});
    else EXPECT_EQ(placement, c.placement);
    EXPECT_EQ(Fila("SELECT GRUPO_, POSICION FROM ARTICULO WHERE ARTICULO_ = 'RT1'"), c.filaArticulo);
    Exec("ROLLBACK TO SAVEPOINT CASO");
  }
}

// Two narrow updates: one recalculates a warehouse's stock from the breakdowns, the other writes
// the prices and nothing else of the article.
TEST_F(ArticuloEscrituraTest, StockFromBreakdownsPricesAlone) {
  Exec("INSERT INTO ARTICULO (ARTICULO_, TARIFA1, NOMBRE) VALUES ('RT1', 1, 'Antes')");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('RT1', '01', 99)");
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('RT1', '02', 99)");
  // Warehouse 01 must end with 2.5 plus 4, that is 6.5. The 100 of OTRO would show up in the sum
  // if the article were not part of the condition, and the initial 99 must disappear in both
  // warehouses.
  Exec("INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('RT1', 1, '01', 2.5)");
  Exec("INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('RT1', 2, '01', 4)");
  Exec("INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('OTRO', 1, '01', 100)");
  TArticulo a;
  a.Datos().Articulo = "RT1";
  TAlmacen fila;
  for (const char* almacen : {"01", "02"}) {
    // Only the warehouse code changes between rounds, so one row object serves for both.
    fila.Datos().Almacen = almacen;
    EXPECT_EQ(a.RecalcularStockDesgloses(Sql(), fila), 1);
  }
  EXPECT_EQ(De("ALMACEN_, STOCK", "ARTALMACEN"), (Filas_{"01/6.5", "02/0"})) << "no breakdown rows: 0, not NULL";

  a.Datos().Tarifa1 = 5;
  a.Datos().Tarifa2S = 6;
  // The name is changed in memory only, and the stored Antes shows that the price update does not
  // carry it along.
  a.Datos().Nombre = "Después";
  EXPECT_EQ(a.ModificarTarifas(Sql()), 1);
  ExpectFlags(a, {false, false, true}, "prices written");
  EXPECT_EQ(Fila("SELECT TARIFA1, TARIFA2S, NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'RT1'"), "5/6/Antes");
}

// Property links on databases of their own: one where the link table is missing,
// one where another transaction holds a link row.
TEST(ArticuloEnlacesTest, APropertyLinkDeleteIsToleratedOnlyWithoutItsTable) {
  // With the link table missing, the article row must still be updated and the property links left
  // aside.
  TCompanyTestDatabase db("articulo_sin_art_prop", false);
  db.Exec("DROP TABLE ART_PROP");
  // The drop has to be committed before the article is written, so that the update runs against a
  // database where the table is really gone.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('RT1', 'Antes')");
  ArticuloConObjetos ao;
  ao.articulo.Datos().Articulo = "RT1";
  ao.articulo.Datos().Nombre = "Después";
  AgregarPropiedad(ao.articulo, "TALLA");
  // Returns 1 for the article row even though the article holds a property that cannot be linked.
  EXPECT_EQ(ao.articulo.Modificar(db.Sql()), 1);
  EXPECT_EQ(db.Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'RT1'"), "Después");
  db.Transaction().Rollback();
}

// The counterpart of the missing table: a link row that cannot be deleted because of a conflict
// has to raise, or the links would end up out of step with the article.
TEST(ArticuloEnlacesTest, ALockedPropertyLinkRaises) {
  TCompanyTestDatabase db("articulo_art_prop_bloqueada", false);
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('RT1', 'Antes')");
  db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('RT1', 'TALLA')");
  // Committed so that the second connection can see the link row and change it.
  db.Transaction().Commit();
  // The connection is declared before its transaction and statement, so it is destroyed after
  // them.
  std::unique_ptr<TIBDatabase> otra = db.Connect();
  TIBTransaction otraTransaccion(otra.get());
  otraTransaccion.StartTransaction();
  TIBSQL bloqueo(otra.get(), &otraTransaccion);
  bloqueo.SQL().SetText("UPDATE ART_PROP SET PROPIEDAD_ = 'TONO' WHERE ARTICULO_ = 'RT1'");
  // The change is left uncommitted, and that is what keeps the row taken while the other
  // transaction tries to delete it.
  bloqueo.ExecQuery();

  db.Transaction().StartTransaction();
  ArticuloConObjetos ao;
  ao.articulo.Datos().Articulo = "RT1";
  AgregarPropiedad(ao.articulo, "TONO");
  EXPECT_THROW(ao.articulo.Modificar(db.Sql()), EIBError);
  db.Transaction().Rollback();
  // The blocking transaction ends last, so the row stays taken for the whole of the attempted
  // update.
  otraTransaccion.Rollback();
}

}  // namespace
