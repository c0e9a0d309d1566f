// What the output devices share, against the demo company (two printers, two
// kitchen monitors and three allergens): identities, load and delete by a bound
// code, the lookup, the owned article list and the article's copies of its
// devices. Run under AddressSanitizer, the list and copy cases show that every
// article and device is freed exactly once.
#include "business/catalogue/dispositivo_salida.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "business/catalogue/alergeno.h"
#include "business/catalogue/articulo_con_objetos.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/parties/proveedor.h"
#include "business/catalogue/impresora.h"
#include "business/catalogue/monitor_cocina.h"
#include "tests/business/empresa_test.h"
#include "tests/business/pos/dispositivos_test.h"

namespace {

using DispositivoSalidaTest = TEmpresaTest;

// One kind of device, with a code of the demo.
struct Clase {
  const char* nombre;
  // Makes a new device at each call, so no test passes its state or its list on to the next.
  std::function<std::unique_ptr<TDispositivoSalida>()> crear;
  // The code of a row that the demo company already has, so a test can load it without inserting
  // it first.
  const char* codigoDemo;
  const char* descripcionDemo;
};

const Clase kClases[] = {
    {"Impresora", [] { return std::make_unique<TImpresora>(); }, "COCINA", "Impresora de cocina"},
    {"Monitor Cocina", [] { return std::make_unique<TMonitorCocina>(); }, "POSTRES", "Postres"},
    {"Alérgeno", [] { return std::make_unique<TAlergeno>(); }, "GLUTEN", "Gluten"},
};

// Adds `n` articles, each with its classification codes set, to the device's list.
void AgregarArticulos(TDispositivoSalida& d, int n) {
  for (int i = 0; i < n; ++i) {
    // The list owns the wrapper, and the wrapper the article with its classification objects. The
    // reference is therefore good only as long as the item stays in the device's list.
    TArticulo& a = d.Articulos().Agregar(std::make_unique<TArticuloConObjetos>()).Articulo();
    a.Datos().Articulo = "ART" + std::to_string(i);
    // Setting codes through these objects makes a missing one show up here, and gives the
    // destructor something to free.
    a.GetSubFamilia()->Datos().SubFamilia = "SF";
    a.GetFamilia()->Datos().Familia = "FA";
    a.GetMagnitud()->Datos().Magnitud = "UD";
    a.GetIva()->Datos().Iva = 21;
    a.GetProveedor()->Datos().Proveedor = "P1";
  }
}

TEST_F(DispositivoSalidaTest, EachKindHasItsIdentity) {
  struct Caso {
    // A reference, so the devices are declared before the loop and outlive the cases.
    const TDispositivoSalida& d;
    const char* nombre;
    const char* entidad;
    const char* tabla;
    const char* clave;
    const char* enlace;
  };
  const TImpresora impresora;
  const TMonitorCocina monitor;
  const TAlergeno alergeno;
  for (const Caso& c : {Caso{impresora, "Impresora", "IMPRE", "IMPRESORA", "CODIMPRE_", "ARTIMPRE"},
                        Caso{monitor, "Monitor Cocina", "MONCOC", "MONITORCOCINA", "CODMON_", "ARTMONITOR"},
                        Caso{alergeno, "Alérgeno", "", "ALERGENO", "CODALER_", "ARTALER"}}) {
    const TIdentidadObjeto& id = c.d.Identidad();
    EXPECT_EQ(id.nombre, c.nombre);
    // Allergens have an empty entity code; the printer and the monitor have one each.
    EXPECT_EQ(id.codigoEntidad, c.entidad) << c.nombre;
    EXPECT_EQ(id.tabla, c.tabla) << c.nombre;
    EXPECT_EQ(id.columnaClave, c.clave) << c.nombre;
    // Codes have up to eight characters and are text, as claveEntera says below. The tests further
    // down look up longer ones on purpose.
    EXPECT_EQ(id.longitudCodigo, 8) << c.nombre;
    EXPECT_FALSE(id.claveEntera) << c.nombre;
    EXPECT_EQ(c.d.GetTablaArticulos(), c.enlace) << c.nombre;
    EXPECT_EQ(c.d.Articulos().GetCount(), 0) << c.nombre;
    // The three values are new, modified and loaded, in that order.
    ExpectFlags(c.d, true, false, false, c.nombre);
  }
}

TEST_F(DispositivoSalidaTest, ConsultarEmptiesTheListAndLoadsByCodeOrLeavesTheDevice) {
  for (const Clase& clase : kClases) {
    SCOPED_TRACE(clase.nombre);
    std::unique_ptr<TDispositivoSalida> d = clase.crear();
    AgregarArticulos(*d, 2);
    d->DatosDispositivo().Codigo = "NINGUNO";
    d->DatosDispositivo().Descripcion = "antes";
    // Not new but modified is a state that neither construction nor a load leaves behind, so
    // finding it after the failed load shows that the flags were not touched.
    d->SetNuevo(false);
    d->SetModificado(true);
    EXPECT_EQ(d->Consultar(Query()), 0);
    EXPECT_EQ(d->GetCodigo().AsString(), "NINGUNO");
    EXPECT_EQ(d->GetDescripcion(), "antes");
    ExpectFlags(*d, false, true, false, "not found");
    // The article list is emptied even when the code is not found, although the code, the
    // description and the flags stay.
    EXPECT_EQ(d->Articulos().GetCount(), 0);

    AgregarArticulos(*d, 1);
    d->SetCodigo(TVariant(std::string(clase.codigoDemo)));
    EXPECT_EQ(d->Consultar(Query()), 1);
    EXPECT_EQ(d->GetDescripcion(), clase.descripcionDemo);
    EXPECT_EQ(d->Articulos().GetCount(), 0);
    ExpectFlags(*d, false, false, true, "found");
  }
}

TEST_F(DispositivoSalidaTest, EliminarDeletesTheOwnRowOnlyAndClearsTheFlagsEvenWithoutARow) {
  for (const Clase& clase : kClases) {
    SCOPED_TRACE(clase.nombre);
    std::unique_ptr<TDispositivoSalida> d = clase.crear();
    const std::string& tabla = d->Identidad().tabla;
    const std::string& clave = d->Identidad().columnaClave;
    // Makes sure that at least one link row names the device, so the comparison after the delete
    // does not pass on an empty table.
    Exec("INSERT INTO " + d->GetTablaArticulos() + " (ARTICULO_, " + clave + ") VALUES ('ENLACE', '" +
         clase.codigoDemo + "')");
    const std::string enlaces = "SELECT COUNT(*) FROM " + d->GetTablaArticulos() + " WHERE " + clave + " = '" +
                                clase.codigoDemo + "'";
    const std::string linksAntes = db_->Valor(enlaces);

    d->SetCodigo(TVariant(std::string(clase.codigoDemo)));
    ASSERT_EQ(d->Consultar(Query()), 1);
    EXPECT_EQ(d->Eliminar(Sql()), 1);
    EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM " + tabla + " WHERE " + clave + " = '" + clase.codigoDemo + "'"), "0");
    // Whoever deletes a device has to remove its rows from the link table as well, because
    // Eliminar touches the device's own table alone.
    EXPECT_EQ(db_->Valor(enlaces), linksAntes) << "link rows are left to the callers";
    ExpectFlags(*d, false, false, false, "deleted");

    // The row is already gone. Raising the three flags first shows that a delete of 0 rows still
    // clears them, so the flags can't tell whether something was deleted; the result can.
    d->SetNuevo(true);
    d->SetModificado(true);
    d->SetCargado(true);
    EXPECT_EQ(d->Eliminar(Sql()), 0);
    ExpectFlags(*d, false, false, false, "nothing to delete");
  }
}

TEST_F(DispositivoSalidaTest, LimpiarOnALoadedDeviceFreesItsArticlesAndMarksItNew) {
  for (const Clase& clase : kClases) {
    std::unique_ptr<TDispositivoSalida> d = clase.crear();
    if (dynamic_cast<TAlergeno*>(d.get()) != nullptr) continue;  // its Limpiar keeps everything
    SCOPED_TRACE(clase.nombre);
    d->SetCodigo(TVariant(std::string(clase.codigoDemo)));
    ASSERT_EQ(d->Consultar(Query()), 1);
    // The articles are added after the load, because Consultar would have emptied the list.
    AgregarArticulos(*d, 3);
    d->Limpiar();
    EXPECT_EQ(d->GetCodigo().AsString(), "");
    EXPECT_EQ(d->GetDescripcion(), "");
    EXPECT_EQ(d->Articulos().GetCount(), 0);
    ExpectFlags(*d, true, false, false, "cleared");
  }
}

TEST_F(DispositivoSalidaTest, TheArticleListOwnsEachArticleWithItsObjects) {
  TImpresora impresora;
  // The result is the number of articles freed: 0 here, 3 further down.
  EXPECT_EQ(impresora.LimpiarArticulos(), 0) << "an empty list";
  EXPECT_THROW(impresora.GetArticulo(0), std::out_of_range);

  AgregarArticulos(impresora, 3);
  EXPECT_EQ(impresora.GetArticulo(2).Datos().Articulo, "ART2");
  EXPECT_EQ(impresora.GetArticulo(0).GetProveedor()->Datos().Proveedor, "P1");
  // Comparing the pointers proves that two articles do not share one VAT object, which would
  // otherwise be freed twice.
  EXPECT_NE(impresora.GetArticulo(0).GetIva(), impresora.GetArticulo(1).GetIva()) << "each article its own objects";
  // With three articles the valid indexes are 0 to 2, so these are the nearest ones outside.
  for (int fuera : {-1, 3}) EXPECT_THROW(impresora.GetArticulo(fuera), std::out_of_range) << fuera;
  EXPECT_EQ(impresora.LimpiarArticulos(), 3);
  EXPECT_EQ(impresora.Articulos().GetCount(), 0);

  // Freed whole with the device (a leak or a double free shows under the sanitizer).
  auto monitor = std::make_unique<TMonitorCocina>();
  AgregarArticulos(*monitor, 2);
  monitor.reset();
  auto alergeno = std::make_unique<TAlergeno>();
  AgregarArticulos(*alergeno, 2);
  alergeno.reset();
}

// Codes and names go to the database as bound values: a quote is a character like
// any other, and a text that would widen a concatenated WHERE finds nothing.
TEST_F(DispositivoSalidaTest, CodesAndNamesAreLookedUpByTheirBoundValueOnly) {
  const auto conComilla = ConCodigo<TImpresora>("D'ALT");
  // A printer is looked up by this system name, not by its description as a monitor is.
  conComilla->Datos().Textos[tiImpSistema] = "Sala D'Alt";
  ASSERT_EQ(conComilla->Insertar(Sql()), 1);
  // Counted after the insert above, so it includes D'ALT. It must be the same after each case.
  const std::string impresoras = db_->Valor("SELECT COUNT(*) FROM IMPRESORA");

  struct Caso {
    const char* codigo;
    bool existe;
  };
  // Placed between quotes in a statement, the third code would read 'x' OR '1'='1', which is true
  // for each row. As a bound value it is a plain text that matches no code.
  for (const Caso& c : {Caso{"D'ALT", true}, Caso{"'OR''='", false}, Caso{"x' OR '1'='1", false}}) {
    SCOPED_TRACE(c.codigo);
    const auto p = ConCodigo<TImpresora>(c.codigo);
    EXPECT_EQ(p->Existe(Query()), c.existe);
    // With false the search goes by code, and with true by name. A search by code gives the same
    // answer as Existe.
    EXPECT_EQ(p->Buscar(Query(), false), c.existe);
    EXPECT_EQ(p->GetCodigo().AsString(), c.codigo);
    EXPECT_EQ(p->Consultar(Query()), c.existe ? 1 : 0);
    EXPECT_EQ(p->Datos().Textos[tiImpSistema], c.existe ? "Sala D'Alt" : "");
    // Only the codes without a row are deleted, since the D'ALT row is needed again by the name
    // search at the end.
    if (!c.existe) {
      EXPECT_EQ(p->Eliminar(Sql()), 0);
    }
    EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM IMPRESORA"), impresoras);
  }

  for (const char* nombre : {"x' OR '1'='1", "' OR ''='"}) {
    const auto p = ConCodigo<TImpresora>("ANTES");
    p->Datos().Textos[tiImpSistema] = nombre;
    EXPECT_FALSE(p->Buscar(Query(), true)) << nombre;
    const auto m = ConCodigo<TMonitorCocina>("ANTES");
    m->DatosDispositivo().Descripcion = nombre;
    EXPECT_FALSE(m->Buscar(Query(), true)) << nombre;
    // Both codes joined in one text: a search by name that finds nothing must not change the code
    // the device had.
    EXPECT_EQ(p->GetCodigo().AsString() + m->GetCodigo().AsString(), "ANTESANTES");
  }
  TImpresora p;
  p.Datos().Textos[tiImpSistema] = "Sala D'Alt";
  EXPECT_TRUE(p.Buscar(Query(), true));
  EXPECT_EQ(p.GetCodigo().AsString(), "D'ALT");
}

// A lookup kind: the device and how to give it the name it is looked up by.
struct Busqueda {
  const char* clase;
  std::function<std::unique_ptr<TDispositivoSalida>()> crear;
  // Needed because each kind keeps its searched name in a different field.
  std::function<void(TDispositivoSalida&, const std::string&)> nombrar;
};

// Allergens are left out because their search finds nothing, as the end of the next test checks.
// The cast to a printer holds because the same entry creates one.
const Busqueda kBusquedas[] = {
    {"Impresora", [] { return std::make_unique<TImpresora>(); },
     [](TDispositivoSalida& d, const std::string& n) { static_cast<TImpresora&>(d).Datos().Textos[tiImpSistema] = n; }},
    {"Monitor Cocina", [] { return std::make_unique<TMonitorCocina>(); },
     [](TDispositivoSalida& d, const std::string& n) { d.DatosDispositivo().Descripcion = n; }},
};

TEST_F(DispositivoSalidaTest, BuscarTakesTheLowestCodeOfSeveralMatchesAndLeavesTheCodeWithoutOne) {
  for (const Busqueda& b : kBusquedas) {
    SCOPED_TRACE(b.clase);
    // Stored out of code order, so that the table's natural order is not the answer.
    for (const char* codigo : {"Z9", "B2", "M5"}) {
      std::unique_ptr<TDispositivoSalida> d = b.crear();
      d->SetCodigo(TVariant(std::string(codigo)));
      // Z9 and B2 share a name and M5 has another, so the right answer is B2: the lowest of the
      // two that match, not the first one stored.
      b.nombrar(*d, std::string(codigo) == "M5" ? "Otro" : "Compartido");
      ASSERT_EQ(d->Insertar(Sql()), 1);
    }
    // The code the device starts with plays no part in a search by name, whether it is empty, a
    // match itself or the code of a device with another name.
    for (const char* desde : {"", "Z9", "M5"}) {
      std::unique_ptr<TDispositivoSalida> d = b.crear();
      d->SetCodigo(TVariant(std::string(desde)));
      b.nombrar(*d, "Compartido");
      EXPECT_TRUE(d->Buscar(Query(), true)) << desde;
      EXPECT_EQ(d->GetCodigo().AsString(), "B2") << desde;
      ExpectFlags(*d, true, false, false, "Buscar leaves the flags");
    }

    std::unique_ptr<TDispositivoSalida> d = b.crear();
    d->SetCodigo(TVariant(std::string("Z9")));
    b.nombrar(*d, "Nadie");
    EXPECT_FALSE(d->Buscar(Query(), true));
    EXPECT_EQ(d->GetCodigo().AsString(), "Z9");
    EXPECT_TRUE(d->Buscar(Query(), false));
    EXPECT_EQ(d->GetCodigo().AsString(), "Z9");
    // One code of normal length that is not stored and one of 14 characters, beyond the limit of
    // 8. Both give false without an exception, and the code stays as given.
    for (const char* codigo : {"B3", "DEMASIADOLARGO"}) {
      d->SetCodigo(TVariant(std::string(codigo)));
      EXPECT_FALSE(d->Buscar(Query(), false)) << codigo;
      EXPECT_EQ(d->GetCodigo().AsString(), codigo);
    }
  }
  EXPECT_FALSE(ConCodigo<TAlergeno>("GLUTEN")->Buscar(Query(), false)) << "allergens are never looked up";
}

// The article's copies of its printers and monitors are whole, and each copy is
// the copying article's own.
TEST_F(DispositivoSalidaTest, AnArticleCopyHoldsWholeCopiesOfItsPrintersAndMonitors) {
  auto origen = std::make_unique<TArticuloConObjetos>();
  TArticulo& a = origen->Articulo();
  a.Datos().Articulo = "TARTA";
  // The printer gets two articles of its own, so the count of 0 in the copy means that they were
  // left out and not that there were none.
  AgregarArticulos(a.Impresoras().Agregar(Cargado<TImpresora>(Query(), "COCINA")), 2);
  a.MonitoresCocina().Agregar(Cargado<TMonitorCocina>(Query(), "CALIENTE"));
  a.Alergenos().Agregar(Cargado<TAlergeno>(Query(), "HUEVO"));

  auto copia = std::make_unique<TArticuloConObjetos>();
  copia->Articulo().Copiar(a);
  origen.reset();  // the copies must not lean on the source's devices

  const TArticulo& c = copia->Articulo();
  ASSERT_EQ(c.Impresoras().GetCount(), 1);
  const TDatosImpresora& i = c.GetImpresora(0).Datos();
  EXPECT_EQ(c.GetImpresora(0).GetDescripcion(), "Impresora de cocina");
  EXPECT_EQ(i.Textos[tiImpSistema], "TM-T20 Cocina");
  EXPECT_EQ(i.Textos[tiFmtComandaCambioLoc], "ComandaCambioLoc.fr3");
  EXPECT_TRUE(i.CortarPapelFinTicket);
  EXPECT_EQ(c.GetImpresora(0).Articulos().GetCount(), 0) << "a device's articles are not copied";
  ASSERT_EQ(c.MonitoresCocina().GetCount(), 1);
  const TDatosMonitorCocina& m = c.GetMonitorCocina(0).Datos();
  EXPECT_EQ(c.GetMonitorCocina(0).GetCodigo().AsString(), "CALIENTE");
  EXPECT_EQ(m.PathSonidoAviso, "aviso.wav");
  EXPECT_EQ(m.FuenteCabecera.Size, 12);
  // The preparation time is the one monitor field seen here that does not follow the source: the
  // copy has the 0 of a new monitor.
  EXPECT_EQ(m.MaxTiempoPreparacion, 0) << "a new monitor keeps its own preparation time";
  ASSERT_EQ(c.Alergenos().GetCount(), 1);
  EXPECT_EQ(c.GetAlergeno(0).Datos().PathImg, "huevo.png");
  // Frees the copy after the source is already gone, so a device shared by the two would be freed
  // a second time here. The references taken above end with it.
  copia.reset();
}

TEST_F(DispositivoSalidaTest, TheDemoCompanyHasDevicesLinkedOnlyToItsArticles) {
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM IMPRESORA"), "2");
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM MONITORCOCINA"), "2");
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM ALERGENO"), "3");
  // Adds up three counts, one for each link table. The OR counts a link once even if both its
  // article and its device are missing, and a total of 0 means that none of the three tables has
  // such a row.
  EXPECT_EQ(db_->Valor("SELECT "
                       "(SELECT COUNT(*) FROM ARTIMPRE l WHERE NOT EXISTS (SELECT 1 FROM ARTICULO a "
                       "WHERE a.ARTICULO_ = l.ARTICULO_) OR NOT EXISTS (SELECT 1 FROM IMPRESORA d "
                       "WHERE d.CODIMPRE_ = l.CODIMPRE_)) + "
                       "(SELECT COUNT(*) FROM ARTMONITOR l WHERE NOT EXISTS (SELECT 1 FROM ARTICULO a "
                       "WHERE a.ARTICULO_ = l.ARTICULO_) OR NOT EXISTS (SELECT 1 FROM MONITORCOCINA d "
                       "WHERE d.CODMON_ = l.CODMON_)) + "
                       "(SELECT COUNT(*) FROM ARTALER l WHERE NOT EXISTS (SELECT 1 FROM ARTICULO a "
                       "WHERE a.ARTICULO_ = l.ARTICULO_) OR NOT EXISTS (SELECT 1 FROM ALERGENO d "
                       "WHERE d.CODALER_ = l.CODALER_)) FROM RDB$DATABASE"),
            "0")
      << "no link row names a missing article or device";
}

}  // namespace
