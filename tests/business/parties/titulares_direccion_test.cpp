// The holders of an address — shipping addresses, contacts, sub-accounts and
// shipping methods — against the demo company: the codes they write, the names
// they read and write, and the satellite lists of an owner (loaded in order,
// saved whole).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "business/parties/cliente.h"
#include "business/core/conjunto_detalle.h"
#include "business/parties/contacto.h"
#include "business/parties/direccion_envio.h"
#include "business/parties/forma_envio.h"
#include "business/parties/observacion_seguimiento.h"
#include "business/parties/subcuenta.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

using TitularesDireccionTest = TEmpresaTest;

// Gives a holder province, country and municipality codes (municipality "Villa").
template <class T>
T& ConCodigos(T& t, TMunicipio& municipio, int provincia, int pais, int codigoMunicipio) {
  // The municipality is passed on its own because the holders keep it in different places:
  // contacts in DatosContacto(), the others in Datos().
  t.GetProvincia().Datos().Provincia = provincia;
  t.GetProvincia().Datos().Nombre = "Provincia";
  t.GetPais().Datos().Pais = pais;
  municipio = {codigoMunicipio, "Villa"};
  // Returning the holder lets a case call Insertar on the same object in one expression.
  return t;
}

TEST_F(TitularesDireccionTest, CodesOfZeroAndBelowAreWrittenAsNull) {
  struct Titular {
    const char* nombre;
    // Takes the province, country and municipality codes in that order. The row's key is fixed
    // inside the function, so a second call needs the first row undone.
    std::function<void(int, int, int)> insertar;  // one row with these codes
    // The five columns come in the same order for each holder, so one expected row serves them
    // all. The last one is the province name, whose column is named differently from table to
    // table.
    const char* select;
  };
  const Titular titulares[] = {
      {"dirección de envío",
       [](int p, int s, int m) {
         TDireccionEnvio d;
         d.Datos().Cliente = 901;
         d.Datos().Numero = 1;
         ConCodigos(d, d.Datos().Municipio, p, s, m).Insertar(Sql());
       },
       "SELECT PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, ENVIO_PROVINCIA FROM DIRECCIONENVIO WHERE CLIENTE_ = 901"},
      {"contacto de cliente",
       [](int p, int s, int m) {
         TContactoCliente c;
         c.Datos().Cliente = 901;
         c.DatosContacto().NumeroCont = 1;
         ConCodigos(c, c.DatosContacto().Municipio, p, s, m).Insertar(Sql());
       },
       "SELECT PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, CONTACTO_PROVINCIA FROM CONTACTOCLI WHERE CLIENTE_ = 901"},
      {"contacto de proveedor",
       [](int p, int s, int m) {
         TContactoProveedor c;
         c.Datos().Proveedor = "P1";
         c.DatosContacto().NumeroCont = 1;
         ConCodigos(c, c.DatosContacto().Municipio, p, s, m).Insertar(Sql());
       },
       "SELECT PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, CONTACTO_PROVINCIA FROM CONTACTOPROV WHERE PROVEEDOR_ = 'P1'"},
      {"subcuenta",
       [](int p, int s, int m) {
         TSubcuenta c;
         // A sub-account gets its customer through NumeroCliente() and not through a field of
         // Datos(), as addresses and customer contacts do.
         c.NumeroCliente() = 901;
         c.Datos().Numero = 1;
         ConCodigos(c, c.Datos().Municipio, p, s, m).Insertar(Sql());
       },
       "SELECT PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, PROVINCIA FROM SUBCUENTA WHERE CLIENTE_ = 901"},
      {"forma de envío",
       [](int p, int s, int m) {
         TFormaEnvio f;
         f.Datos().FormaEnvio = "F1";
         ConCodigos(f, f.Datos().Municipio, p, s, m).Insertar(Sql());
       },
       "SELECT PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, PROVINCIA FROM FORMAENVIO WHERE FORMAENVIO_ = 'F1'"},
  };
  // A province keeps its name when its code is 0 or below, but a municipality loses both: with
  // code 0, "Villa" is stored as NULL while "Provincia" stays.
  struct Caso {
    int provincia, pais, municipio;
    TFilas fila;
  } casos[] = {
      {29, 724, 5, {{"29", "724", "5", "Villa", "Provincia"}}},
      {0, 0, 0, {{"NULL", "NULL", "NULL", "NULL", "Provincia"}}},
      {-1, -3, -2, {{"NULL", "NULL", "NULL", "NULL", "Provincia"}}},
  };
  for (const Titular& t : titulares) {
    for (const Caso& c : casos) {
      t.insertar(c.provincia, c.pais, c.municipio);
      EXPECT_EQ(Filas(t.select), c.fila) << t.nombre << " " << c.provincia << "/" << c.pais << "/" << c.municipio;
      // Without this the next case would insert the same key again and its SELECT could return
      // more than one row.
      Deshacer();
    }
  }
}

TEST_F(TitularesDireccionTest, AnAddressReadsOnlyTheColumnsItsRowHas) {
  TDireccionEnvio d;
  // Filled in first, so that anything the narrow rows below overwrite by mistake would show.
  d.Datos().Direccion = "Calle Mayor 1";
  d.Datos().Municipio = {7, "Antes"};
  d.GetPais().Datos().Nombre = "Francia";
  Abrir("SELECT 1 AS OTRA FROM RDB$DATABASE");
  d.LeerDeDataSet(Query());
  EXPECT_EQ(d.Datos().Direccion, "Calle Mayor 1") << "a row without the columns changes nothing";

  Abrir("SELECT 33 AS PAIS_, 12 AS MUNICIPIO_, 'Obra nueva' AS ENVIO_OBRA FROM RDB$DATABASE");
  d.LeerDeDataSet(Query());
  EXPECT_EQ(d.GetPais().Datos().Pais, 33);
  // The country code read from the row goes to the address's country and also to the country
  // inside its province, so the two stay equal.
  EXPECT_EQ(d.GetProvincia().GetPais().Datos().Pais, 33);
  EXPECT_EQ(d.GetPais().Datos().Nombre, "Francia") << "the name is not the code's";
  EXPECT_EQ(d.Datos().Municipio.Municipio, 12);
  EXPECT_EQ(d.Datos().Municipio.Nombre, "Antes") << "MUNICIPIO is not in the row";
  EXPECT_EQ(d.Datos().Obra, "Obra nueva");

  Abrir("SELECT 'Sevilla' AS ENVIO_PROVINCIA, 'España' AS ENVIO_PAIS FROM RDB$DATABASE");
  d.LeerDeDataSet(Query());
  Query().Close();
  // The province text of the row lands in two places, the address's own field and the province
  // object.
  EXPECT_EQ(d.Datos().NombreProvincia, "Sevilla");
  EXPECT_EQ(d.GetProvincia().Datos().Nombre, "Sevilla");
  EXPECT_EQ(d.GetPais().Datos().Nombre, "España");

  TDireccionEnvio copia;
  copia.Copiar(d);
  EXPECT_EQ(copia.Datos().Direccion, "Calle Mayor 1");
  EXPECT_EQ(copia.GetProvincia().Datos().Nombre, "Sevilla");
  EXPECT_EQ(copia.GetPais().Datos().Pais, 33);
  EXPECT_EQ(copia.Datos().Municipio.Municipio, 12);
}

TEST_F(TitularesDireccionTest, AContactReadsFromItsOwnRowOrAWiderOne) {
  TContactoCliente c;
  // The same contact is read twice. The second row has no NUMEROCONT_, so the 4 read here must
  // still be there afterwards.
  Abrir("SELECT 4 AS NUMEROCONT_ FROM RDB$DATABASE");
  c.LeerDeDataSet(Query());
  EXPECT_EQ(c.DatosContacto().NumeroCont, 4);
  EXPECT_EQ(c.DatosContacto().Nombre, "");

  Abrir("SELECT 9 AS CLIENTE_, 'Lucía' AS CONTACTO_NOMBRE, 'Lisboa' AS CONTACTO_PROVINCIA, 620 AS PAIS_, "
        "CAST(NULL AS VARCHAR(10)) AS CONTACTO_NIF FROM RDB$DATABASE");
  c.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(c.Datos().Cliente, 9);
  EXPECT_EQ(c.DatosContacto().NumeroCont, 4);
  EXPECT_EQ(c.DatosContacto().Nombre, "Lucía");
  // A NULL in a column that is present gives an empty text, while a column that is absent, such as
  // the fax, changes nothing.
  EXPECT_EQ(c.DatosContacto().Nif, "");
  EXPECT_EQ(c.DatosContacto().NombreProvincia, "Lisboa");
  EXPECT_EQ(c.GetProvincia().Datos().Nombre, "Lisboa");
  EXPECT_EQ(c.GetPais().Datos().Pais, 620);
  EXPECT_EQ(c.GetProvincia().GetPais().Datos().Pais, 620);
  EXPECT_EQ(c.DatosContacto().Fax, "");

  TContactoCliente copia;
  copia.Copiar(c);
  EXPECT_EQ(copia.DatosContacto().Nombre, "Lucía");
  EXPECT_EQ(copia.GetProvincia().Datos().Nombre, "Lisboa");
  copia.Limpiar();
  EXPECT_EQ(copia.DatosContacto().NumeroCont, 0);
  // Clearing goes back to Spain, 724, and not to a country of 0.
  EXPECT_EQ(copia.GetPais().Datos().Pais, 724);
}

TEST_F(TitularesDireccionTest, ContactsAndAddressesAreSavedRenumberedByPosition) {
  // The numbers are stored out of order and with gaps. The load sorts them as 1, 3, 7 and the save
  // numbers them by position, so 7 becomes 3.
  for (int n : {7, 1, 3})
    Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (5, " + std::to_string(n) +
         ", 'C" + std::to_string(n) + "')");
  // A contact of another customer, there to show that the save rewrites the rows of its owner
  // alone.
  Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (6, 1, 'de otro')");
  TConjuntoDetalle<TContactoCliente> contactos;
  // The owner's type follows the key of the detail: a 64-bit number for customers, a string for
  // suppliers further down.
  contactos.SetPropietario(std::int64_t{5});
  EXPECT_EQ(contactos.Cargar(Query()), 3);
  EXPECT_EQ(contactos.GetItem(2).DatosContacto().Nombre, "C7");
  EXPECT_EQ(contactos.Guardar(Sql()), 3);
  EXPECT_EQ(Filas("SELECT CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE FROM CONTACTOCLI WHERE CLIENTE_ IN (5, 6) ORDER BY CLIENTE_, NUMEROCONT_"),
            (TFilas{{"5", "1", "C1"}, {"5", "2", "C3"}, {"5", "3", "C7"}, {"6", "1", "de otro"}}));

  TConjuntoDetalle<TContactoProveedor> delProveedor;
  delProveedor.SetPropietario(std::string("PRV1"));
  // The list takes over the new contact and returns a reference to it. Its supplier code and
  // number are left unset, because the save fills them from the owner and the position.
  delProveedor.Agregar(std::make_unique<TContactoProveedor>()).DatosContacto().Nombre = "Ana";
  delProveedor.Guardar(Sql());
  EXPECT_EQ(Filas("SELECT PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_PAIS FROM CONTACTOPROV WHERE PROVEEDOR_ = 'PRV1'"),
            (TFilas{{"PRV1", "1", "Ana", "España"}}));

  TConjuntoDetalle<TDireccionEnvio> direcciones;
  direcciones.SetPropietario(std::int64_t{5});
  for (const char* calle : {"Norte 1", "Sur 2"}) {
    TDireccionEnvio& d = direcciones.Agregar(std::make_unique<TDireccionEnvio>());
    d.Datos().Direccion = calle;
    // Both addresses ask for number 9. The save ignores that and stores 1 and 2, so the equal
    // numbers do not collide.
    d.Datos().Numero = 9;
    d.GetProvincia().Datos().Nombre = "Málaga";
  }
  direcciones.Guardar(Sql());
  // A change in memory that is not saved. The load that follows drops the old items instead of
  // adding to them, so the count is 2 and the first street is "Norte 1" again.
  direcciones.GetItem(0).Datos().Direccion = "cambiada";
  EXPECT_EQ(direcciones.Cargar(Query()), 2);
  EXPECT_EQ(direcciones.GetItem(0).Datos().Direccion, "Norte 1");
  EXPECT_EQ(Filas("SELECT NUMERO, ENVIO_DIRECCION, ENVIO_PROVINCIA, ENVIO_PAIS FROM DIRECCIONENVIO WHERE CLIENTE_ = 5 ORDER BY NUMERO"),
            (TFilas{{"1", "Norte 1", "Málaga", "España"}, {"2", "Sur 2", "Málaga", "España"}}));

  direcciones.Limpiar();
  // Saving replaces the owner's whole list, so saving an empty one deletes the stored rows. A list
  // that was not loaded must not be saved unless that is meant.
  direcciones.Guardar(Sql());
  EXPECT_TRUE(Filas("SELECT NUMERO FROM DIRECCIONENVIO WHERE CLIENTE_ = 5").empty()) << "an empty list leaves no row";
}

TEST_F(TitularesDireccionTest, SubaccountsKeepTheirNumbersRoutesAndPositions) {
  // Stored as 9, 1, 4 and loaded by number, so index 0 is 1, index 1 is 4 and index 2 is 9. The
  // save keeps these numbers, unlike those of contacts and addresses.
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_, OBSERVACIONES) VALUES (5, 9, 'Almacén', NULL, NULL)");
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (5, 1, 'Sede', 'CEN')");
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_, SCLONGITUD, SCLATITUD) "
       "VALUES (5, 4, 'Tienda', 'COSTA', -3.70, 40.41)");
  TConjuntoDetalle<TSubcuenta> subcuentas;
  subcuentas.SetPropietario(std::int64_t{5});
  ASSERT_EQ(subcuentas.Cargar(Query()), 3);
  TSubcuenta& almacen = subcuentas.GetItem(2);
  EXPECT_EQ(almacen.Datos().Numero, 9);
  EXPECT_EQ(almacen.NumeroCliente(), 5);
  EXPECT_EQ(almacen.GetCliente().Datos().Cliente, 5) << "built with the number";
  EXPECT_EQ(almacen.GetRuta().Datos().Ruta, "") << "a NULL route leaves the code empty";
  EXPECT_DOUBLE_EQ(subcuentas.GetItem(1).Datos().Longitud, -3.70);
  EXPECT_DOUBLE_EQ(subcuentas.GetItem(1).Datos().Latitud, 40.41);

  // An empty route code is written as NULL, so CEN disappears from the row.
  subcuentas.GetItem(0).GetRuta().Datos().Ruta = "";
  subcuentas.GetItem(0).Datos().Observaciones = "nota";
  subcuentas.Guardar(Sql());
  // Remarks and coordinates that were NULL do not stay so: after a load and a save they are stored
  // as an empty text and 0.
  EXPECT_EQ(Filas("SELECT NUMERO, DESCRIPCION, RUTA_, OBSERVACIONES, SCLONGITUD FROM SUBCUENTA WHERE CLIENTE_ = 5 ORDER BY NUMERO"),
            (TFilas{{"1", "Sede", "NULL", "nota", "0"}, {"4", "Tienda", "COSTA", "", "-3.7"}, {"9", "Almacén", "NULL", "", "0"}}));

  // NULL remarks and route leave what the sub-account held.
  TSubcuenta s;
  // A sub-account that is reused for another row can carry these two values over from the previous
  // one, since NULL does not clear them.
  s.Datos().Observaciones = "mía";
  s.GetRuta().Datos().Ruta = "NORTE";
  Abrir("SELECT CAST(NULL AS VARCHAR(10)) AS OBSERVACIONES, CAST(NULL AS VARCHAR(5)) AS RUTA_ FROM RDB$DATABASE");
  s.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(s.Datos().Observaciones, "mía");
  EXPECT_EQ(s.GetRuta().Datos().Ruta, "NORTE");
}

TEST_F(TitularesDireccionTest, ASubaccountLoadsWithItsWholeCustomer) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (5, 'Bar Pepe')");
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, PROVINCIA, PROVINCIA_) VALUES (5, 4, 'Tienda', 'Málaga', 29)");
  TSubcuenta s;
  s.NumeroCliente() = 5;
  // Number 3 does not exist, so nothing is read and the customer is not loaded either. With number
  // 4 the same call loads both.
  s.Datos().Numero = 3;
  s.Datos().Descripcion = "sin fila";
  EXPECT_EQ(s.Consultar(Query()), 0);
  EXPECT_EQ(s.Datos().Descripcion, "sin fila");
  EXPECT_FALSE(s.GetCliente().GetCargado());

  s.Datos().Numero = 4;
  EXPECT_EQ(s.Consultar(Query()), 1);
  EXPECT_EQ(s.Datos().Descripcion, "Tienda");
  EXPECT_EQ(s.Datos().NombreProvincia, "Málaga");
  EXPECT_EQ(s.GetProvincia().Datos().Provincia, 29);
  EXPECT_TRUE(s.GetCliente().GetCargado());

  TSubcuenta copia;
  // Set before the copy to show that Copiar leaves the target with its own customer, so a copy can
  // be placed under a different one.
  copia.NumeroCliente() = 8;
  copia.Copiar(s);
  EXPECT_EQ(copia.Datos().Descripcion, "Tienda");
  EXPECT_EQ(copia.NumeroCliente(), 8) << "the customer is not copied";
}

TEST_F(TitularesDireccionTest, NotesComeNewestFirstAndKeepTheirTimeOfDay) {
  // The older note is stored first but loads second, because the list is sorted by date, newest
  // first. The later note has an empty text, which is read and saved as empty.
  Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (5, '2024-01-10 09:30:00', 'antigua')");
  Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (5, '2024-03-02 18:00:00', '')");
  TConjuntoDetalle<TObservacionSeguimiento> notas;
  notas.SetPropietario(std::int64_t{5});
  ASSERT_EQ(notas.Cargar(Query()), 2);
  EXPECT_EQ(notas.GetItem(0).Datos().Observaciones, "");
  EXPECT_EQ(notas.GetItem(1).Datos().Observaciones, "antigua");
  // The date-time is the day plus a fraction: 09:30 is 570 of 1,440 minutes, about 0.396. The save
  // has to write that fraction back, or both notes would move to midnight.
  EXPECT_DOUBLE_EQ(notas.GetItem(1).Datos().Fecha, EncodeDate(2024, 1, 10) + EncodeTime(9, 30, 0, 0));
  notas.Guardar(Sql());
  EXPECT_EQ(Filas("SELECT CLIENTE_, FECHA, OBSERVACIONES FROM OBSERVACIONES WHERE CLIENTE_ = 5 ORDER BY FECHA"),
            (TFilas{{"5", "10/01/2024 09:30:00", "antigua"}, {"5", "02/03/2024 18:00:00", ""}}));
}

TEST_F(TitularesDireccionTest, AShippingMethodReadsCodesButWritesTheNamesItsObjectsHold) {
  TFormaEnvio f;
  f.Datos().FormaEnvio = "NADA";
  f.Datos().Descripcion = "sin fila";
  EXPECT_EQ(f.Consultar(Query()), 0);
  EXPECT_EQ(f.Datos().Descripcion, "sin fila");

  // A new method's country was never set: Spain, by code and name.
  f.Datos().FormaEnvio = "MRW";
  f.Datos().Descripcion = "Mensajería";
  // Only the code is set, so the row gets 29 with an empty province name. The save does not look
  // the name up.
  f.GetProvincia().Datos().Provincia = 29;
  EXPECT_EQ(f.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT PROVINCIA_, PROVINCIA, PAIS_, PAIS FROM FORMAENVIO WHERE FORMAENVIO_ = 'MRW'"),
            (TFilas{{"29", "", "724", "España"}}));

  // Puts names in the row that differ from those a new object holds, so that the load and the
  // update below can be told apart by them.
  Exec("UPDATE FORMAENVIO SET PROVINCIA = 'Málaga', PAIS = 'Reino', PAIS_ = 620 WHERE FORMAENVIO_ = 'MRW'");
  TFormaEnvio leida;
  leida.Datos().FormaEnvio = "MRW";
  EXPECT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.GetProvincia().Datos().Nombre, "") << "names are not read";
  EXPECT_EQ(leida.GetPais().Datos().Pais, 620);
  EXPECT_EQ(leida.GetProvincia().GetPais().Datos().Pais, 620);
  // The load took the code 620 but no names. The update therefore stores what the objects hold: an
  // empty province name and the "España" a new method starts with.
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT PROVINCIA, PAIS, PAIS_ FROM FORMAENVIO WHERE FORMAENVIO_ = 'MRW'"),
            (TFilas{{"", "España", "620"}}));
  EXPECT_EQ(leida.Eliminar(Sql()), 1);

  Abrir("SELECT 'X' AS FORMAENVIO_ FROM RDB$DATABASE");
  // Here a missing column raises a database error, while addresses and contacts skip the columns
  // their row lacks.
  EXPECT_THROW(leida.LeerDeDataSet(Query()), EIBError) << "DESCRIPCION is required";
  Query().Close();
}

}  // namespace
