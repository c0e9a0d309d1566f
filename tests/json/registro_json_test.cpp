// A record's JSON from its one declaration: the seller's keys and kinds, the same
// record from a row and from an object, and back into an object.
#include "json/registro_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_text.h"
#include "tests/business/documents/documento_muestra.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"

namespace {

using json = nlohmann::ordered_json;

// Wraps the password in angle brackets instead of ciphering it, so an expected text shows both
// that the function ran and what it was given: "secreta" must come out as "<secreta>".
const TCifrarJSON kCifrar = [](std::string_view pass) { return "<" + std::string(pass) + ">"; };

TEST(RegistroJSON, TheSellersKeysFollowItsDeclaration) {
  TVendedor v;
  v.DatosUsuario().Vendedor = "07";
  v.DatosUsuario().Login = "rosa";
  v.DatosUsuario().Pass = "secreta";
  v.Datos().Nombre = "Rosa";
  v.Datos().Comision = 12.5;
  v.Datos().AvisoAcciones = true;
  v.Datos().AvisoAntelacionMin = 15;
  v.Datos().TarifaMO2 = 1e15;
  v.Datos().Repartidor = true;
  v.GetMagnitud().Datos().Magnitud = "UD";
  // The expected text is parsed into an ordered json and dumped again, so its line breaks don't
  // count but the order of its keys does. Members left unset come out as "" or "0" and keep their
  // key. The two true flags differ by their declaration: aviso_acciones gives "S" and repartidor
  // gives "1".
  EXPECT_EQ(TFormatoJSON::De(TVendedor::Declaracion()).DeObjeto(v, kCifrar).dump(),
            json::parse(R"({"vendedor_":"07","nombre":"Rosa","nombre_completo":"","comision":"12.5",
              "login":"rosa","pass":"<secreta>","departamento":"","aviso_acciones":"S",
              "aviso_antelacion_min":"15","google_calendar_id":"","magnitud_1":"UD","magnitud_2":"",
              "coste_1":"0","coste_2":"0","tarifa_1":"0","tarifa_2":"1E15","repartidor":"1"})")
                .dump());
  EXPECT_THROW(TFormatoJSON::De(TVendedor::Declaracion()).DeObjeto(v), std::logic_error);  // a password needs a scrambler
}

TEST(RegistroJSON, ARowAndItsObjectGiveOneRecordAndTheRecordGoesBack) {
  TCompanyTestDatabase db("registro_json", false);
  // The seller stored below names department TEC and profile VENTAS, so both rows go in before it.
  db.Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('TEC', 'Técnico')");
  db.Exec("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES ('VENTAS', 'Ventas')");
  const TFormatoJSON formato = TFormatoJSON::De(TVendedor::Declaracion());
  TVendedor original;
  original.DatosUsuario().Vendedor = "09";
  original.Datos().Nombre = "Ñandú";
  original.Datos().Comision = 0.5;
  original.Datos().AvisoAntelacionMin = 30;
  original.Datos().Repartidor = true;
  original.GetPerfil().Datos().Perfil = "VENTAS";
  original.GetDepartamento().Datos().Departamento = "TEC";
  original.Insertar(db.Sql());

  TIBQuery& q = db.Query();
  // The query belongs to db and is only borrowed here, so it is closed before its SQL is replaced.
  q.Close();
  q.SQL().SetText("SELECT * FROM VENDEDOR WHERE VENDEDOR_ = '09'");
  q.Open();
  // The record is a json value of its own, so it can still be compared and read back after the
  // query is closed.
  const json deFila = formato.DeFila(q, kCifrar);
  q.Close();
  // Comparing the dumps checks keys, their order and the text of each value at once: 0.5 read from
  // a column must be written exactly as 0.5 held by the object.
  EXPECT_EQ(deFila.dump(), formato.DeObjeto(original, kCifrar).dump());

  TVendedor copia;
  formato.AObjeto(deFila, copia);
  EXPECT_EQ(copia.Datos().Nombre, "Ñandú");
  EXPECT_EQ(copia.Datos().Comision, 0.5);
  EXPECT_EQ(copia.Datos().AvisoAntelacionMin, 30);
  EXPECT_TRUE(copia.Datos().Repartidor);
  EXPECT_EQ(copia.GetDepartamento().Datos().Departamento, "TEC");
  EXPECT_EQ(copia.DatosUsuario().Pass, "") << "a password goes out only";
}

// A record without a business class: its key table gives the SELECT list and the
// record, with keys the call gives and keys left out for NULL.
TEST(RegistroJSON, AKeyTableMapsARowWithTheCallsValues) {
  // An entry gives the key, its column, its kind and, where wanted, an SQL expression. "dias" has
  // an empty column, so it stays out of the SELECT list and its value must come with the call. The
  // final true on "desde" leaves that key out when the column is NULL.
  const TFormatoJSON formato({{"codigo_", "CODIGO_"},
                              {"dias", "", TTipoValorJSON::Texto},
                              {"precio", "PRECIO", TTipoValorJSON::Decimal},
                              {"marca", "MARCA", TTipoValorJSON::Texto, "'<' || CODIGO_ || '>'"},
                              {"desde", "DESDE", TTipoValorJSON::Hora, {}, nullptr, true}});
  // The alias goes before plain columns only. An expression is copied as it stands and named after
  // its column, so CODIGO_ inside MARCA's expression gets no "T." even here.
  EXPECT_EQ(formato.ListaSelect("T"), "T.CODIGO_, T.PRECIO, '<' || CODIGO_ || '>' AS MARCA, T.DESDE");
  EXPECT_EQ(formato.ListaSelect(), "CODIGO_, PRECIO, '<' || CODIGO_ || '>' AS MARCA, DESDE");

  TScratchDatabase bd("registro_tabla");
  TIBTransaction transaccion(&bd.Database());
  TIBQuery q(&bd.Database(), &transaccion);
  // The two rows are built from RDB$DATABASE, Firebird's one-row system table, so no table has to
  // be created. ORDER BY 1 sorts on CODIGO_, the first column of the list, which makes A1 the
  // first row and B2, with its NULLs, the second.
  q.SQL().SetText("SELECT " + formato.ListaSelect() +
                  " FROM (SELECT 'A1' AS CODIGO_, 2.5 AS PRECIO, TIME '09:30:00' AS DESDE FROM RDB$DATABASE"
                  " UNION ALL SELECT 'B2', NULL, NULL FROM RDB$DATABASE) ORDER BY 1");
  q.Open();
  const json dias = {{"dias", "1111100"}};
  EXPECT_EQ(formato.DeFila(q, dias).dump(),
            R"({"codigo_":"A1","dias":"1111100","precio":"2.5","marca":"<A1>","desde":"09:30:00"})");
  q.Next();
  // NULL has two outcomes in this row: "precio" has no omit flag and is written as "0", while
  // "desde" has it and its key disappears.
  EXPECT_EQ(formato.DeFila(q, dias).dump(), R"({"codigo_":"B2","dias":"1111100","precio":"0","marca":"<B2>"})");
  // "dias" has no column to fall back on, so a call that doesn't supply it fails instead of
  // writing a record without the key.
  EXPECT_THROW(formato.DeFila(q, json::object()), json::out_of_range);
}

// A record with a key of every kind, declared without a table.
struct TDatosTipos {
  // The test cases fill this struct by position, so a member added or moved here shifts the values
  // in their brace lists.
  std::string Texto;
  double Decimal = 0;
  std::int32_t EnteroTexto = 0;
  std::int64_t Entero = 0;
  std::string Clave;
  // Dates count in days from 30/12/1899 with the time as the fraction, so 0.5 is noon and 0 is
  // midnight of that first day.
  TDateTime FechaHora = 0, Fecha = 0, Hora = 0;
  std::string Nombre;
};

class TTipos : public TPortadorDatos {
 public:
  static const TRegistro<TTipos>& Declaracion() {
    using D = TDatosTipos;
    using T = TTipoValorJSON;
    // The static is built on the first call and lives to the end of the program, so the returned
    // reference stays valid. In the chain, Json and Entrada apply to the column declared just
    // before them. The last column is written under "nombre" but read from "nombre_cliente".
    static const auto d = TRegistro<TTipos>({.nombre = "Tipos"}, "")
                              .Texto("TEXTO", &D::Texto).Json("texto", T::Texto)
                              .Doble("DECIMAL", &D::Decimal).Json("decimal", T::Decimal)
                              .Entero("ENTEROTEXTO", &D::EnteroTexto).Json("enterotexto", T::EnteroTexto)
                              .Entero("ENTERO", &D::Entero).Json("entero", T::Entero)
                              .Texto("CLAVE", &D::Clave).Json("clave", T::Cifrado)
                              .FechaHora("FECHAHORA", &D::FechaHora).Json("fechahora", T::FechaHora)
                              .Fecha("FECHA", &D::Fecha).Json("fecha", T::Fecha)
                              .Hora("HORA", &D::Hora).Json("hora", T::Hora)
                              .Texto("NOMBRE", &D::Nombre).Json("nombre", T::Texto).Entrada("nombre_cliente");
    return d;
  }
  TDatosTipos& Datos() { return FDatos; }
  const TDatosTipos& Datos() const { return FDatos; }

 private:
  TDatosTipos FDatos;
};

// A key table and a complete declaration in one file: one reading each.
const TFormatoJSON& DosClaves() {
  static const TFormatoJSON f({{"a", "A"}, {"b", "B", TTipoValorJSON::Decimal}});
  return f;
}
const TFormatoJSON& UnaClave() {
  static const TFormatoJSON f({{"a", "A"}});
  return f;
}

// The declaration's format, its incoming name required.
TFormatoJSON FormatoTipos() {
  TFormatoJSON f = TFormatoJSON::De(TTipos::Declaracion());
  // The key is named here by its outgoing name, while the check looks for its incoming one: a
  // record without it is refused as lacking "nombre_cliente".
  f.Requeridas({"nombre"});
  return f;
}

TEST(RegistroJSON, EveryKindGoesOutAndComesBackAsItWas) {
  const TFormatoJSON formato = FormatoTipos();
  const TDateTime momento = EncodeDate(2023, 3, 15) + EncodeTime(17, 45, 9, 0);
  // 9007199254740993 is 2^53 + 1, which a double can't hold: a reader or writer going through
  // double would bring back 9007199254740992. 2147483647 is the largest 32-bit integer, the limit
  // of EnteroTexto.
  const TDatosTipos casos[] = {
      {"Ñandú \"x\"", -12.125, 42, -7, "pw", momento, EncodeDate(2023, 3, 15), EncodeTime(8, 5, 0, 0), "Ana"},
      {"", 0, 0, 0, "", 0, 0, 0, ""},  // the zero date goes out as 30/12/1899 and comes back as 0
      // The largest decimal a client may send, to its fifth decimal.
      {"0", 2147483647.12345, 2147483647, 9007199254740993, "", EncodeDate(1900, 1, 1), EncodeDate(2099, 12, 31), 0.5,
       "b"},
  };
  for (const TDatosTipos& caso : casos) {
    SCOPED_TRACE(caso.Texto);
    TTipos original;
    original.Datos() = caso;
    json j = formato.DeObjeto(original, kCifrar);
    // The outgoing record carries the name only as "nombre". Reading requires "nombre_cliente", so
    // the test adds it as a client would; without it AObjeto would refuse the record.
    j["nombre_cliente"] = caso.Nombre;
    TTipos copia;
    formato.AObjeto(j, copia);
    EXPECT_EQ(copia.Datos().Texto, caso.Texto);
    // The comparison is exact on purpose: the text written for 2147483647.12345 must have enough
    // digits to give back the very same double.
    EXPECT_EQ(copia.Datos().Decimal, caso.Decimal);
    EXPECT_EQ(copia.Datos().EnteroTexto, caso.EnteroTexto);
    EXPECT_EQ(copia.Datos().Entero, caso.Entero);
    EXPECT_EQ(copia.Datos().Clave, "") << "a scrambled key goes out only";
    EXPECT_EQ(copia.Datos().FechaHora, caso.FechaHora);
    EXPECT_EQ(copia.Datos().Fecha, caso.Fecha);
    // The time goes through a text of hours, minutes and seconds and is computed again as a
    // fraction of a day, so a difference in the last bits is allowed here.
    EXPECT_DOUBLE_EQ(copia.Datos().Hora, caso.Hora);
    EXPECT_EQ(copia.Datos().Nombre, caso.Nombre);
  }
  TTipos cero;
  EXPECT_EQ(formato.DeObjeto(cero, kCifrar)["fecha"], "30/12/1899");

  // The other forms each reader takes: numbers as numbers or texts.
  TTipos t;
  // Each value comes in the form its key doesn't use on the way out: "decimal" and "enterotexto"
  // as numbers, "entero" as a text. The date and time key gets a date alone, which reads as
  // midnight of that day.
  formato.AObjeto(json{{"nombre_cliente", "x"}, {"decimal", 2.5}, {"enterotexto", 7}, {"entero", "8"},
                       {"fechahora", "15/03/2023"}},
                  t);
  EXPECT_EQ(t.Datos().Decimal, 2.5);
  EXPECT_EQ(t.Datos().EnteroTexto, 7);
  EXPECT_EQ(t.Datos().Entero, 8);
  EXPECT_EQ(t.Datos().FechaHora, EncodeDate(2023, 3, 15));
  // Both tables start with the same key "a" and sit in statics of the same name, so the sizes 2
  // and 1 show that each function keeps its own format.
  EXPECT_EQ(DosClaves().Campos().size(), 2u);
  EXPECT_EQ(UnaClave().Campos().size(), 1u);
}

// Values at their edges, and columns whose stored value is NULL or of another
// kind than the key's (a code, an integer as text, a number as an integer).
struct TDatosBordes {
  // The cases below fill these members by position, so their order is part of the test.
  std::string Texto, Codigo;
  double Decimal = 0, Cantidad = 0;
  // Two columns read this one member: ENTERO writes it as a text and NUMERO as a number. One case
  // value such as INT64_MIN therefore checks both forms.
  std::int64_t Entero = 0;
  std::int32_t Referencia = 0;
  TDateTime FechaHora = 0, Fecha = 0, Hora = 0;
};

class TBordes : public TPortadorDatos {
 public:
  static const TRegistro<TBordes>& Declaracion() {
    using D = TDatosBordes;
    using T = TTipoValorJSON;
    // Some columns are paired with a kind that isn't their own, which forces a conversion on the
    // way out. CANTIDAD is a double written as an integer text, so 2.5 has to be rounded before it
    // is written.
    static const auto d = TRegistro<TBordes>({.nombre = "Bordes"}, "")
                              .Texto("TEXTO", &D::Texto).Json("texto", T::Texto)
                              .Codigo("CODIGO", &D::Codigo).Json("codigo", T::Texto)
                              .Entero("ENTERO", &D::Entero).Json("entero_texto", T::Texto)
                              .Doble("DECIMAL", &D::Decimal).Json("decimal", T::Decimal)
                              .Doble("CANTIDAD", &D::Cantidad).Json("cantidad", T::EnteroTexto)
                              .CodigoEntero("REFERENCIA", &D::Referencia).Json("referencia", T::EnteroTexto)
                              .Entero("NUMERO", &D::Entero).Json("numero", T::Entero)
                              .FechaHora("FECHAHORA", &D::FechaHora).Json("fechahora", T::FechaHora)
                              .Fecha("FECHA", &D::Fecha).Json("fecha", T::Fecha)
                              .Hora("HORA", &D::Hora).Json("hora", T::Hora);
    return d;
  }
  TDatosBordes& Datos() { return FDatos; }
  const TDatosBordes& Datos() const { return FDatos; }

 private:
  TDatosBordes FDatos;
};

// Written straight into an answer's text (Escribir) an object gives the bytes
// its tree is written in, and so does its prewritten form: every kind, NULLs,
// texts to escape, decimals with their scale, dates out of the usual range,
// and the open keys where they stand.
TEST(RegistroJSON, AnObjectWrittenInPlaceIsItsTreesText) {
  // The list fixes the order of the keys. "propia" and "ultimas" are not declared, so they are
  // open keys, one at each end, and the callbacks below must write them.
  const TFormatoJSON formato = TFormatoJSON::De(
      TBordes::Declaracion(), {"propia", "texto", "codigo", "entero_texto", "decimal", "cantidad", "referencia",
                               "numero", "fechahora", "fecha", "hora", "ultimas"});
  // This callback and enTexto must write the same pairs in the same order, since their results are
  // compared byte by byte. "ultimas" only marks a place: it produces "n" and "vacio" and no key of
  // its own name.
  const auto enArbol = [](std::string_view clave, json& j) {
    if (clave == "propia") j["propia"] = "a/\"b\"";
    if (clave == "ultimas") {
      j["n"] = 3;
      j["vacio"] = nullptr;
    }
  };
  const auto enTexto = [](std::string_view clave, JsonObjectWriter& o) {
    if (clave == "propia") o.Text("propia", "a/\"b\"");
    if (clave == "ultimas") {
      o.Value("n", 3);
      o.Value("vacio", nullptr);
    }
  };
  const TDateTime momento = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 999);
  // Several values sit next to a rounding edge. 0.49999999999999994 is the largest double below
  // 0.5, and adding 0.5 and cutting would turn it into 1 instead of 0. 36525.99999999 and
  // 0.99999999 are less than a millisecond short of midnight, where a time rounded up would spill
  // into the next day. Adding 400 days to the end of 9999 gives a year of five digits.
  const TDatosBordes casos[] = {
      {"plain", "A1", 12.5, 2.5, 42, 7, momento, EncodeDate(2024, 2, 29), EncodeTime(8, 5, 0, 0)},
      {"", "", 0, 0, 0, 0, 0, 0, 0},  // NULL code and reference, the zero date
      {"Ñandú \"x\"/\\", "  ", -0.0, -2.5, INT64_MIN, -1, EncodeDate(1066, 10, 14) + 0.5, -700000.25, -0.75},
      {std::string("l\xC3\xADnea\n\tdos\x01", 11), "\xF0\x9F\x98\x80", 1e15, 1e-6, INT64_MAX, 2147483647,
       EncodeDate(9999, 12, 31) + 400, EncodeDate(100, 1, 1), 1.5},
      {"\xFF\xC3", "\x7F", 2147483647.12345, 0.49999999999999994, -7, 0, 0.1 + 0.2, 1e-12, 1e-9},
      {"x", "y", 123456789012345678.0, 1e300, 1, 1, -0.0, 36525.99999999, 0.99999999},
  };
  for (const TDatosBordes& caso : casos) {
    SCOPED_TRACE(caso.Texto);
    TBordes objeto;
    objeto.Datos() = caso;
    const std::string arbol = WriteJson(formato.DeObjeto(objeto, enArbol));
    // The text already holds a bracket when the writer gets it, so the comparison also shows that
    // writing appends to the answer and keeps what was there.
    std::string texto = "[";
    JsonObjectWriter escrito(texto);
    formato.Escribir(objeto, escrito, enTexto);
    // The object is complete only once it is closed, so the text is compared after this call.
    escrito.Close();
    EXPECT_EQ(texto, "[" + arbol);
    // The same bytes are expected from the third route, where DeObjeto returns the record in its
    // prewritten form and WriteJson puts it out.
    EXPECT_EQ(WriteJson(formato.DeObjeto(objeto, enArbol, TFormaJSON::Escrita)), arbol);
  }
  // An open key nothing writes is refused in place as in the tree.
  std::string texto;
  JsonObjectWriter escrito(texto);
  EXPECT_THROW(formato.Escribir(TBordes(), escrito, {}), std::logic_error);
}

TEST(RegistroJSON, IncomingKeysAreReadOnlyWhereTheClientsSendThemAndAWrongRecordChangesNothing) {
  const TFormatoJSON formato = FormatoTipos();
  // This object is kept for the whole test. After the first reading it holds "enviada" and an
  // empty Texto, and each refused record below must leave both as they are.
  TTipos t;
  formato.AObjeto(json{{"nombre", "leída"}, {"nombre_cliente", "enviada"}}, t);
  EXPECT_EQ(t.Datos().Nombre, "enviada") << "only the incoming key is read";
  EXPECT_EQ(formato.DeObjeto(t, kCifrar)["nombre"], "enviada") << "and the outgoing one written";

  struct TCasoError {
    json entrada;
    const char* mensaje;
  };
  // The last four records carry a valid "nombre_cliente" beside the wrong value, so a reader that
  // set members while still checking would leave "n" in Nombre. They show the accepted forms by
  // contrast: a point for decimals, day/month/year for dates, no fraction in an integer.
  const TCasoError errores[] = {
      {{{"texto", "nuevo"}}, "Falta la clave nombre_cliente en el JSON"},
      {{{"nombre_cliente", "n"}, {"texto", "nuevo"}, {"decimal", "1,5"}}, "Valor no válido para la clave decimal: '1,5'"},
      {{{"nombre_cliente", "n"}, {"texto", "nuevo"}, {"fecha", "2023-03-15"}},
       "Valor no válido para la clave fecha: '2023-03-15'"},
      {{{"nombre_cliente", "n"}, {"entero", 1.5}}, "Valor no válido para la clave entero: '1.5'"},
      {{{"nombre_cliente", "n"}, {"hora", "25:00:00"}}, "Valor no válido para la clave hora: '25:00:00'"},
  };
  for (const TCasoError& caso : errores) {
    SCOPED_TRACE(caso.mensaje);
    try {
      formato.AObjeto(caso.entrada, t);
      // If nothing is thrown the catch below doesn't run, so an accepted record has to be reported
      // here or the case would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const EClaveJSON& e) {
      EXPECT_STREQ(e.what(), caso.mensaje);
    }
    EXPECT_EQ(t.Datos().Nombre, "enviada");
    EXPECT_EQ(t.Datos().Texto, "") << "nothing was set";
  }
}

TEST(RegistroJSON, ADocumentsHeaderAndLinesGoOutAndComeBackInOrder) {
  const TFormatoJSON formato = TFormatoJSON::De(TDocumentoMuestra::Declaracion());
  TDocumentoMuestra original;
  original.GetSerie().Datos().Serie = 3;
  original.Datos().Numero = 12;
  original.Datos().Fecha = EncodeDate(2024, 5, 6) + EncodeTime(10, 20, 30, 0);
  // One array member feeds three keys, base1 to base3, so the second element, 20.5, must appear as
  // "base2".
  original.Datos().Bases = {10, 20.5, 0};
  original.Datos().Nombre = "Ana";
  original.Datos().Entrega = EncodeDate(2024, 6, 1);
  // The articles are out of alphabetical order, so a list that got sorted on its way out or back
  // would show.
  for (const char* articulo : {"B", "A", "C"}) {  // numbered as a stored document's
    TLineaMuestra& l = original.Lineas().Agregar(std::make_unique<TLineaMuestra>());
    // The line is already in the list when it is counted, so the first gets 1 - 1 = 0 and the
    // third gets 2. The values inside a line are numbered from 1 instead, and the copy is checked
    // for both rules.
    l.Datos().NumLin = original.Lineas().GetCount() - 1;
    l.Datos().Articulo = articulo;
    l.Datos().Cantidad = 1.5;
    TValorMuestra& v = l.Valores().Agregar(std::make_unique<TValorMuestra>());
    v.Datos().NumVal = 1;
    v.Datos().Valor = std::string(articulo) + "1";
  }
  json j = formato.DeObjeto(original);
  EXPECT_EQ(j["base2"], "20.5");
  EXPECT_EQ(j["lineas"].size(), 3u);
  EXPECT_EQ(j["lineas"][0]["valores"][0]["valor"], "B1");
  const std::vector<std::string> claves = {"tipo_", "serie_", "numero_", "fecha", "base1", "base2", "base3",
                                           "importetotal", "nombre", "entrega", "lineas"};
  std::vector<std::string> enviadas;
  // An ordered json is walked in the order its keys were written, so this collects the order a
  // client sees, with the lines after the header.
  for (const auto& [clave, valor] : j.items()) enviadas.push_back(clave);
  EXPECT_EQ(enviadas, claves);

  // The name has to be sent under its incoming key too, or the copy would come back without it and
  // the dumps would differ.
  j["nombre_cliente"] = j["nombre"];
  TDocumentoMuestra copia;
  formato.AObjeto(j, copia);
  EXPECT_EQ(formato.DeObjeto(copia).dump(), formato.DeObjeto(original).dump());
  EXPECT_EQ(copia.Datos().Bases, original.Datos().Bases);
  ASSERT_EQ(copia.Lineas().GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copia.Lineas().GetItem(i).Datos().NumLin, i) << "numbered as the list numbers them";
    EXPECT_EQ(copia.Lineas().NumeroGuardado(i), -1) << "a new list";
    EXPECT_EQ(copia.Lineas().GetItem(i).Valores().GetItem(0).Datos().NumVal, 1);
  }

  // A refused line leaves the document as it was.
  j["lineas"][2]["cantidad"] = "mucho";
  // The wrong quantity is in the third line, after a valid header and two valid lines. Reading
  // into a fresh document shows whether any of those were applied before the refusal.
  TDocumentoMuestra intacto;
  EXPECT_THROW(formato.AObjeto(j, intacto), EClaveJSON);
  EXPECT_EQ(intacto.Lineas().GetCount(), 0);
  EXPECT_EQ(intacto.Datos().Nombre, "");
}

// A key table over a declaration: the declared keys it names in its order, the
// others written at their place by the call (none, one or several keys), and
// required keys refused before anything is set.
TEST(RegistroJSON, AKeyTableTakesDeclaredKeysInItsOrderAndLeavesTheOthersToTheCall) {
  TFormatoJSON formato = TFormatoJSON::De(TDocumentoMuestra::Declaracion(), {"nombre", "firma", "serie_", "estado", "lineas"});
  // "estado" is an open key with no member behind it, yet it can be required because the table
  // names it.
  formato.Requeridas({"nombre", "estado"});
  TDocumentoMuestra d;
  d.GetSerie().Datos().Serie = 4;
  d.Datos().Nombre = "Ana";
  d.Lineas().Agregar(std::make_unique<TLineaMuestra>()).Datos().Articulo = "A";
  // The inner lambda holds firmado by value, because the parameter is gone once the outer one
  // returns. For "firma" it writes two keys when signed and none when not.
  const auto escribir = [](bool firmado) {
    return [firmado](std::string_view clave, json& j) {
      if (clave == "estado") j["estado"] = "120";
      if (clave == "firma" && firmado) {
        j["firma"] = "x";
        j["tipo_firma"] = 1;
      }
    };
  };
  // The expected line is written with a format made from the detail's own item declaration, so
  // this checks that a nested line looks the same as one written alone.
  EXPECT_EQ(formato.DeObjeto(d, escribir(true)).dump(),
            R"({"nombre":"Ana","firma":"x","tipo_firma":1,"serie_":"4","estado":"120","lineas":[)" +
                TFormatoJSON::De(*TDocumentoMuestra::Declaracion().Detalles()[0].item).DeObjeto(d.Lineas().GetItem(0)).dump() +
                "]}");
  // The search would also hit "tipo_firma", so finding nothing proves that both keys are absent.
  EXPECT_EQ(formato.DeObjeto(d, escribir(false)).dump().find("firma"), std::string::npos);
  // Written straight to its text, each form writes as its tree: an open key's
  // pairs where it stands, the detail's items, texts escaped.
  d.Datos().Nombre = "Ñandú/\"1\"";
  for (const bool firmado : {true, false})
    EXPECT_EQ(WriteJson(formato.DeObjeto(d, escribir(firmado), TFormaJSON::Escrita)),
              WriteJson(formato.DeObjeto(d, escribir(firmado))));
  EXPECT_TRUE(IsPrewrittenJson(formato.DeObjetoEscrito(d, escribir(true))));
  EXPECT_THROW(formato.DeObjeto(d), std::logic_error) << "an open key needs the call";
  // Requeridas changes the format it is called on, so the refusal is tried on a copy and the
  // format used below stays as it was.
  EXPECT_THROW(TFormatoJSON(formato).Requeridas({"numero_"}), std::logic_error) << "not in the table";

  TDocumentoMuestra leido;
  // The new document's own date is kept for comparison, so the check below assumes nothing about
  // its starting value.
  const double fecha = leido.Datos().Fecha;
  // "serie_" is valid here and only "estado" is lacking, so a Serie still at 0 shows that required
  // keys are checked before any member is set.
  EXPECT_THROW(formato.AObjeto(json{{"nombre_cliente", "Eva"}, {"serie_", "7"}}, leido), EClaveJSON)
      << "an open key required";
  EXPECT_EQ(leido.GetSerie().Datos().Serie, 0);
  formato.AObjeto(json{{"nombre_cliente", "Eva"}, {"serie_", "7"}, {"estado", "1"}, {"fecha", "01/01/2020"}}, leido);
  EXPECT_EQ(leido.Datos().Nombre, "Eva");
  EXPECT_EQ(leido.GetSerie().Datos().Serie, 7);
  EXPECT_EQ(leido.Datos().Fecha, fecha) << "a declared key the table leaves out is not read";
}

TEST(RegistroJSON, AMappersOwnKeysSitWhereTheClientsSeeThem) {
  TFormatoJSON formato = FormatoTipos();
  // The reader below captures this variable by reference, so it must outlive each reading done
  // with the format.
  std::string leido;
  // The arguments are the key, its writer, its reader and the declared key it follows. As "texto"
  // is the first declared key, "estado" must come out second, which is what std::next of the
  // beginning picks.
  formato.Propia(
      "estado", [](const TPortadorDatos&) { return json("abierto"); },
      [&leido](const json& v, TPortadorDatos&) { leido = v.get<std::string>(); }, "texto");
  TTipos t;
  const json j = formato.DeObjeto(t, kCifrar);
  EXPECT_EQ(std::next(j.begin())->get<std::string>(), "abierto");
  formato.AObjeto(json{{"nombre_cliente", "x"}, {"estado", "cerrado"}}, t);
  EXPECT_EQ(leido, "cerrado");
}

// A mapper's own reading of a declared key, values of the wrong shape refused by
// name, and a record that is no object refused for the key it lacks.
TEST(RegistroJSON, AMappersReaderTakesADeclaredKeysTextAndWrongShapesAreRefusedByName) {
  TFormatoJSON formato = FormatoTipos();
  // A converter gets the value's text and returns what the member is to hold, so "abcdef" is
  // stored as "abc".
  formato.Convertir("texto", [](const std::string& t) -> TValorCampo { return t.substr(0, 3); })
      .Convertir("hora", [](const std::string& t) -> TValorCampo {
        TDateTime hora = 0;
        // A time alone is tried first and a date with time second. "08:30" stops here, while
        // "02/01/1900 10:00:00" goes on and gives 3 days plus 10/24, about 3.4167.
        if (TryStrToTime(t, hora)) return hora;
        return claves_json::FechaHora(t);
      });
  TTipos t;
  formato.AObjeto(json{{"nombre_cliente", "x"}, {"texto", "abcdef"}, {"hora", "08:30"}}, t);
  EXPECT_EQ(t.Datos().Texto, "abc");
  EXPECT_DOUBLE_EQ(t.Datos().Hora, EncodeTime(8, 30, 0, 0));
  formato.AObjeto(json{{"nombre_cliente", "x"}, {"hora", "02/01/1900 10:00:00"}}, t);
  EXPECT_DOUBLE_EQ(t.Datos().Hora, EncodeDate(1900, 1, 2) + EncodeTime(10, 0, 0, 0)) << "the mapper's other form";
  EXPECT_EQ(formato.DeObjeto(t, kCifrar)["texto"], "abc") << "the way out stays the kind's";
  EXPECT_THROW(TFormatoJSON(formato).Convertir("nada", {}), std::logic_error);
  EXPECT_THROW(TFormatoJSON(formato).Propia("propia", {}).Convertir("propia", {}), std::logic_error)
      << "a key no column holds has its own reader";

  struct TCaso {
    json entrada;
    const char* mensaje;
  };
  // The refusal names the key even when the mapper's converter did the reading, as with "25:00".
  // In the last two cases the record is an array and a bare string: holding the key's name
  // somewhere inside, or being equal to it, doesn't count as having the key.
  const TCaso casos[] = {
      {{{"nombre_cliente", "n"}, {"hora", "25:00"}}, "Valor no válido para la clave hora: '25:00'"},
      {{{"nombre_cliente", "n"}, {"texto", {{"a", 1}}}}, "Valor no válido en \"texto\": {\"a\":1}"},
      {{{"nombre_cliente", "n"}, {"decimal", json::array({1})}}, "Valor no válido en \"decimal\": [1]"},
      {{{"nombre_cliente", json::object()}}, "Valor no válido en \"nombre_cliente\": {}"},
      {json::array({{{"nombre_cliente", "n"}}}), "Falta la clave nombre_cliente en el JSON"},
      {"nombre_cliente", "Falta la clave nombre_cliente en el JSON"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.entrada.dump());
    TTipos intacto;
    try {
      formato.AObjeto(c.entrada, intacto);
      ADD_FAILURE() << "accepted";
    } catch (const EClaveJSON& e) {
      EXPECT_STREQ(e.what(), c.mensaje);
    }
    EXPECT_EQ(intacto.Datos().Nombre, "") << "nothing was set";
  }
  EXPECT_THROW(TFormatoJSON({{"a", "A"}}).AObjeto(json::array(), t), EClaveJSON) << "no object, no record";

  // A decimal value of an integer kind goes out rounded to the nearest.
  EXPECT_EQ(ValorJSON(TValorCampo(12.5), TTipoValorJSON::Entero), 13);
  // Rounding goes to the nearest and not toward zero, where -2.6 would give -2. The half in 12.5
  // goes up to 13, not to the even 12.
  EXPECT_EQ(ValorJSON(TValorCampo(-2.6), TTipoValorJSON::Entero), -3);
  EXPECT_EQ(ValorJSON(TValorCampo(7.4), TTipoValorJSON::EnteroTexto), "7");
  EXPECT_EQ(ValorJSON(TValorCampo(std::int64_t{9}), TTipoValorJSON::Entero), 9);
}

// The readings a mapper chooses for its declared keys: by kind, or every value
// as its text with the converter's own refusal, or as its text with objects and
// arrays refused; and a key converted by the mapper's own rule.
TEST(RegistroJSON, EachReadingTakesAndRefusesValuesAsItsClientsWereAnswered) {
  using L = TLecturaJSON;
  const json objeto = {{"a", 1}};
  struct TCaso {
    L lectura;
    json valores;       // besides "nombre_cliente"
    const char* error;  // "" when taken
  };
  // Texto lets the converter's own message through for a malformed text, while PorTipo and
  // TextoSimple name the key. Null reads as an empty text, which no number accepts. 4294967297 is
  // 2^32 + 1 and would become 1 if cut to 32 bits, so it is refused. An array read by Texto into a
  // text member is taken as its JSON text.
  const TCaso casos[] = {
      {L::PorTipo, {{"decimal", "1,5"}}, "Valor no válido para la clave decimal: '1,5'"},
      {L::Texto, {{"decimal", "1,5"}}, "'1,5' is not a valid floating point value"},
      {L::TextoSimple, {{"decimal", "1,5"}}, "Valor no válido para la clave decimal: '1,5'"},
      {L::PorTipo, {{"decimal", objeto}}, "Valor no válido en \"decimal\": {\"a\":1}"},
      {L::Texto, {{"decimal", objeto}}, "'{\"a\":1}' is not a valid floating point value"},
      {L::TextoSimple, {{"decimal", objeto}}, "Valor no válido en \"decimal\": {\"a\":1}"},
      {L::PorTipo, {{"texto", json::array({"x"})}}, "Valor no válido en \"texto\": [\"x\"]"},
      {L::Texto, {{"texto", json::array({"x"})}}, ""},
      {L::TextoSimple, {{"texto", json::array({"x"})}}, "Valor no válido en \"texto\": [\"x\"]"},
      {L::PorTipo, {{"decimal", nullptr}}, "Valor no válido para la clave decimal: ''"},
      {L::PorTipo, {{"entero", nullptr}}, "Valor no válido para la clave entero: ''"},
      // A number no column holds as sent names its key in every reading.
      {L::PorTipo, {{"decimal", 1e15}}, "Valor no válido para la clave decimal: '1e+15'"},
      {L::Texto, {{"decimal", "1e308"}}, "Valor no válido para la clave decimal: '1e308'"},
      {L::TextoSimple, {{"decimal", "NaN"}}, "Valor no válido para la clave decimal: 'NaN'"},
      {L::Texto, {{"decimal", "1e-320"}}, "Valor no válido para la clave decimal: '1e-320'"},
      {L::PorTipo, {{"enterotexto", 4294967297}}, "Valor no válido para la clave enterotexto: '4294967297'"},
      {L::Texto, {{"enterotexto", "4294967297"}}, "Valor no válido para la clave enterotexto: '4294967297'"},
      {L::PorTipo, {{"texto", std::string("a\0b", 3)}}, "Valor no válido para la clave texto: 'a\\0b'"},
      {L::Texto, {{"decimal", nullptr}}, "'' is not a valid floating point value"},
      {L::TextoSimple, {{"decimal", nullptr}}, "Valor no válido para la clave decimal: ''"},
      {L::Texto, {{"decimal", 2.5}, {"enterotexto", 7}, {"fecha", "15/03/2023"}}, ""},
      {L::Texto, {{"texto", "nuevo"}, {"enterotexto", "7.5"}}, "'7.5' is not a valid integer value"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.valores.dump() + " read " + std::to_string(static_cast<int>(c.lectura)));
    // Lectura changes the format, so each case starts from a new one.
    TFormatoJSON formato = FormatoTipos();
    formato.Lectura(c.lectura);
    json entrada = c.valores;
    entrada["nombre_cliente"] = "n";
    TTipos t;
    // The member starts with a text of its own, so a refused record must leave "antes" and not
    // merely an empty value.
    t.Datos().Texto = "antes";
    // The catch takes std::exception because the converter's own refusals are expected here beside
    // those that name the key. An accepted record passes only if its case lists no error.
    try {
      formato.AObjeto(entrada, t);
      EXPECT_STREQ("", c.error);
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.error);
      EXPECT_EQ(t.Datos().Texto, "antes") << "nothing was set";
      EXPECT_EQ(t.Datos().Nombre, "") << "nothing was set";
      continue;
    }
    // Of the accepted cases only the array one sends "texto", and only the one with three values
    // sends "enterotexto", so the presence of the key picks the right expectations.
    if (c.valores.contains("texto")) {
      EXPECT_EQ(t.Datos().Texto, "[\"x\"]");
    }
    if (c.valores.contains("enterotexto")) {
      EXPECT_EQ(t.Datos().Decimal, 2.5);
      EXPECT_EQ(t.Datos().EnteroTexto, 7);
      EXPECT_EQ(t.Datos().Fecha, EncodeDate(2023, 3, 15));
    }
  }

  // A key read by the mapper's rule: a decimal cut toward zero into an integer
  // column, refused with the reading's text; the rule takes only declared keys.
  TFormatoJSON cortado = TFormatoJSON::De(TTipos::Declaracion(), {"nombre", "enterotexto", "estado"});
  // Cutting toward zero turns "-21.7" into -21, where rounding to the nearest would give -22.
  // "21,7" is still refused, with the message that TextoSimple uses, and the member keeps its -21.
  cortado.Lectura(L::TextoSimple).Convertir("enterotexto", [](const std::string& texto) -> TValorCampo {
    return claves_json::EnteroCortado(texto);
  });
  TTipos t;
  cortado.AObjeto(json{{"nombre_cliente", "n"}, {"enterotexto", "-21.7"}}, t);
  EXPECT_EQ(t.Datos().EnteroTexto, -21);
  // The table has the open key "estado", so a callback must be passed even though it writes
  // nothing; without one DeObjeto throws.
  EXPECT_EQ(cortado.DeObjeto(t, [](std::string_view, json&) {})["enterotexto"], "-21") << "goes out by its kind";
  try {
    cortado.AObjeto(json{{"nombre_cliente", "n"}, {"enterotexto", "21,7"}}, t);
    ADD_FAILURE() << "accepted";
  } catch (const EClaveJSON& e) {
    EXPECT_STREQ(e.what(), "Valor no válido para la clave enterotexto: '21,7'");
  }
  EXPECT_EQ(t.Datos().EnteroTexto, -21);
  // The two keys fail for different reasons: "estado" is in the table but not declared, and
  // "decimal" is declared but left out of this table.
  for (const char* clave : {"estado", "decimal"})
    EXPECT_THROW(cortado.Convertir(clave, [](const std::string&) { return TValorCampo(); }), std::logic_error)
        << clave;
}

}  // namespace
