// The lines of a closed, a parked and a reserved ticket and of a point-of-sale
// invoice, written by their own saves and read back by each place's load: every
// column of each line, article, dish and extra, the set menus, extras, kits,
// breakdowns, offers and cancelled lines, and the statements of each load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/grupo.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/propiedad.h"
#include "business/core/pagina_claves.h"
#include "business/documents/articulos_pagina.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/ticket_bai.h"
#include "business/invoices/factura_tpv.h"
#include "business/lines/filas_tpv.h"
#include "business/pricing/oferta.h"
#include "tests/business/pos/tickets_test.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using namespace tickets_test;

// The declared columns of `o` in `variante`, " NAME=value" each, but the day
// an article made in memory takes from the clock.
std::string Columnas(const TDeclaracion& d, const TPortadorDatos& o, int variante) {
  std::string r;
  for (const TColumna& c : d.Columnas())
    if (c.EstaEn(variante) && c.escribir && c.nombre != "FECHAALTA")
      r += " " + c.nombre + "=" + TextoDeValor(c.escribir(o));
  return r;
}

std::string Marcas(const TObjetoGestion& o) {
  return std::string(o.GetNuevo() ? " new" : "") + (o.GetModificado() ? " modified" : "") +
         (o.GetCargado() ? " loaded" : "") + (o.GetErrorLectura().empty() ? "" : " error " + o.GetErrorLectura());
}

std::string Leer(const std::filesystem::path& fichero) {
  std::ifstream entrada(fichero, std::ios::binary);
  return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

void Articulo(std::vector<std::string>& r, const std::string& sangria, const TArticulo& a) {
  const TDatosArticulo& d = a.Datos();
  r.push_back(sangria + "article" + Columnas(TArticulo::Declaracion(), a, kVariantePrincipal) + Marcas(a));
  r.push_back(sangria + "  own inc " + std::to_string(d.IncPrecio) + " extras " + std::to_string(d.ImporteExtras) +
              " sent " + std::to_string(d.OrdenEnviado) + " printed " + std::to_string(d.ComandaImpresa) + " act " +
              std::to_string(d.ActCom) + " order line " + std::to_string(d.NumLinComanda) + " course " +
              (a.GetGrupoMenu() ? a.GetGrupoMenu()->Datos().Grupo : std::string("-")) + " vat " +
              std::to_string(a.GetIva()->Datos().Iva) + "/" + std::to_string(a.GetIva()->Datos().PorIva) + " groups " +
              std::to_string(a.GruposExtra().GetCount()) + " stock rows " + std::to_string(a.Almacenes().GetCount()));
  for (int p = 0; p < a.GetPropiedades().GetCount(); ++p) {
    const TPropiedad& propiedad = a.GetPropiedades().GetPropiedad(p);
    r.push_back(sangria + "  property" + Columnas(TPropiedad::Declaracion(), propiedad, kVariantePrincipal) +
                Marcas(propiedad));
  }
  for (int e = 0; e < a.Extras().GetCount(); ++e) {
    const TExtraArticulo& x = a.GetExtra(e);
    r.push_back(sangria + "  extra " + (x.GetArticulo() ? x.GetArticulo()->Datos().Articulo + " " +
                                                              x.GetArticulo()->Datos().Nombre
                                                        : std::string("-")) +
                " factor " + std::to_string(x.Datos().Factor) + " inc " + std::to_string(x.Datos().IncExtra) +
                " n " + std::to_string(x.Datos().Numero) + " group " + x.Datos().GrupoExtra);
  }
  const TConjuntoDesgloses& desgloses = a.GetDesgloses();
  for (int i = 0; i < desgloses.GetCount(); ++i) {
    const TDesglose& g = desgloses.GetItem(i);
    std::string s = sangria + "  breakdown " + std::to_string(g.Datos().Desglose) + " factor " +
                    std::to_string(g.Datos().Factor) + (g.Datos().Seleccionado ? " selected" : "") + " stocks " +
                    std::to_string(g.Stocks().GetCount()) + ":";
    // The rows of a line's values come in no set order.
    std::vector<std::string> valores;
    for (int v = 0; v < g.Valores().GetCount(); ++v) {
      const TValorPropiedad& valor = g.GetValorPropiedad(v);
      valores.push_back((valor.GetPropiedad() ? valor.GetPropiedad()->Datos().Propiedad : std::string("?")) + "=" +
                        valor.Datos().Valor + "/" + valor.Datos().Descripcion);
    }
    std::sort(valores.begin(), valores.end());
    for (const std::string& v : valores) s += " " + v;
    r.push_back(s);
  }
}

// A line's kit: its kind and header, what the kind adds, its article and its components.
void Kit(std::vector<std::string>& r, const TKit& k) {
  const auto* bono = dynamic_cast<const TBono*>(&k);
  const auto* combinado = dynamic_cast<const TCombinado*>(&k);
  const char* tipo = bono != nullptr ? "voucher" : combinado != nullptr ? "combination" : "pack";
  r.push_back(std::string("  kit ") + tipo + " " + k.DatosKit().Codigo + "/" + k.DatosKit().Nombre + Marcas(k));
  if (bono != nullptr) {
    const TDatosBonoCliente& c = bono->DatosCliente();
    r.push_back("    days " + std::to_string(bono->Datos().DiasCaducidad) + " customer voucher " +
                std::to_string(c.IdCliBono) + " " + std::to_string(c.FechaCaducidad) + " " + std::to_string(c.Fecha) +
                " " + std::to_string(c.Consumido) + " '" + c.DocVenta + "' " + std::to_string(c.Serie) + " " +
                std::to_string(c.NumDoc) + " '" + c.Observaciones + "' " + std::to_string(c.Delegacion));
  }
  if (combinado != nullptr)
    r.push_back("    value " + combinado->GetPropiedad().Datos().Propiedad + "=" +
                combinado->GetValorPropiedad().Datos().Valor);
  Articulo(r, "    ", k.GetArticulo());
  for (int i = 0; i < k.GetCountComponentes(); ++i) Articulo(r, "    component ", k.GetComponente(i));
}

// What the load left of the lines, one fact a line.
std::vector<std::string> Lineas(const TDocumentoTPV& d, TTablaTPV tabla) {
  std::vector<std::string> r;
  for (int i = 0; i < d.GetCount(); ++i) {
    const TLineaVenta& l = d.GetLinea(i);
    r.push_back("line" + Columnas(TLineaVenta::Declaracion(), l, static_cast<int>(tabla)));
    r.push_back("  seller " + l.GetVendedor().DatosUsuario().Vendedor + "/" + l.GetVendedor().Datos().Nombre +
                " owner " + std::to_string(l.GetDocumento() == &d) + " offer " +
                (l.GetOferta() ? std::to_string(l.GetOferta()->NumeroOferta()) : std::string("-")) + " cancels " +
                (l.GetLineaAnulada() ? std::to_string(l.GetLineaAnulada()->Datos().NumLin) : std::string("-")));
    Articulo(r, "  ", l.GetArticulo());
    if (const TMenuTPV* m = l.GetMenu()) {
      r.push_back("  menu " + m->DatosKit().Nombre + " " + std::to_string(m->GetPrecio()) +
                  " fixed " + std::to_string(m->Datos().Fijo));
      for (int g = 0; g < m->GetCountGrupos(); ++g) {
        const TGrupo& grupo = m->GetGrupo(g);
        r.push_back("    course " + grupo.Datos().Grupo + " " + std::to_string(grupo.Datos().OrdGrupo));
        for (int p = 0; p < grupo.GetCount(); ++p) Articulo(r, "      ", grupo.GetArticulo(p));
      }
    } else if (const TKit* k = l.GetKit()) {
      Kit(r, *k);
    }
  }
  return r;
}

class LineasLeidasTest : public TTicketsTest {
 protected:
// A ticket or an invoice of every kind of line: an offer, a breakdown, a set
// menu whose dishes carry extras and one a breakdown, a line with two extras,
// a combination, a pack, a voucher, a cancelled line and a last line whose
// article offers groups of extras.
static void Llenar(TDocumentoTPV& d) {
  TLineaVenta& cafe = TTicketsTest::Linea(d, "CAFE", 2, 1.3);
  cafe.SetOferta(CargarOfertaLinea(1, 1, TTicketsTest::Query()));
  TTicketsTest::LineaDesglose(d);
  TLineaVenta& menu =
      TTicketsTest::LineaMenu(d, {{"Primeros", {"SOPA", "ENSALADA"}}, {"Segundos", {"FILETE", "MERLUZA", "CAMISETA"}}},
                              {{0, 1, "QUESO", "Extra QUESO", 0.5}, {1, 0, "QUESO", "Extra QUESO", 0.5},
                               {1, 0, "BACON", "Extra BACON", 0.5}});
  menu.GetMenu()->GetGrupo(1).GetArticulo(2).GetDesgloses().Agregar(TTicketsTest::DesgloseCamiseta());
  {
    TLineaVenta& l = TTicketsTest::Linea(d, "HAMBURG", 1, 8);
    for (const char* codigo : {"BACON", "QUESO"})
      TTicketsTest::Extra(l.GetArticulo(), codigo, std::string("Extra ") + codigo, 1.5);
  }
  TTicketsTest::LineaKit<TCombinado>(d, "COMBI", 1.6);
  TTicketsTest::LineaPack(d);
  TTicketsTest::LineaBono(d);
  {
    TLineaVenta& l = TTicketsTest::Linea(d, "CAFE", -2, 1.3);
    l.Datos().TPV.Cambiar().LinAnulada = true;
    l.SetLineaAnulada(&d.GetLinea(0));
  }
  TTicketsTest::Linea(d, "HAMBURG", 2, 8);
}
};

struct TLugar {
  const char* nombre;
  const char* fichero;  // its pinned lines
  TTablaTPV tabla;
  // Stores number `numero` with the lines Llenar gives.
  std::function<void(int numero)> guardar;
  // Loads number `numero` into a new document, which it answers.
  std::function<std::unique_ptr<TDocumentoTPV>(int numero)> cargar;
  std::uint64_t sentencias;
};

TEST_F(LineasLeidasTest, EveryPlaceReadsBackTheLinesItsSaveWrote) {
  const std::vector<TLugar> lugares = {
      {"closed ticket", "cerrado", TTablaTPV::Venta,
       [](int n) {
         auto t = Nuevo(n);
         Llenar(*t);
         ASSERT_EQ(t->Insertar(Sql()), 1);
       },
       [](int n) -> std::unique_ptr<TDocumentoTPV> {
         auto t = Nuevo(n);
         t->Consultar(Query());
         return t;
       },
       65},
      {"parked ticket", "aparcado", TTablaTPV::Aparcado,
       [](int n) {
         Exec("INSERT INTO TICKET_APARCADO (TICKET_, SERIE_, CAJA_, CLIENTE_) VALUES (" + std::to_string(n) + ", 1, 2, " +
              std::to_string(kCliente) + ")");
         auto t = Nuevo(n);
         t->SetClaveAparcado({n, kSerie, kCaja});
         Llenar(*t);
         t->InsertarLineasAparcado(Sql());
       },
       [](int n) -> std::unique_ptr<TDocumentoTPV> {
         auto t = Nuevo(n);
         t->ConsultarAparcado(Query());
         return t;
       },
       60},
      {"reserved ticket", "reservado", TTablaTPV::Reservado,
       [](int n) {
         Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (" + std::to_string(n) + ")");
         auto t = Nuevo(n);
         Llenar(*t);
         t->InsertarLineasReservado(Sql());
       },
       [](int n) -> std::unique_ptr<TDocumentoTPV> {
         auto t = Nuevo(n);
         t->ConsultarReservado(Query());
         return t;
       },
       49},
      {"point-of-sale invoice", "factura", TTablaTPV::Factura,
       [](int n) {
         TFacturaTPV f;
         EnCaja(f, n, kCaja, kCliente);
         Llenar(f);
         ASSERT_EQ(f.Insertar(Sql()), 1);
       },
       [](int n) -> std::unique_ptr<TDocumentoTPV> {
         auto f = std::make_unique<TFacturaTPV>();
         EnCaja(*f, n, kCaja, kCliente);
         f->Consultar(Query());
         return f;
       },
       65},
  };
  // Where a load differs from its pinned lines, what it read is left in the
  // working folder to compare with.
  const std::filesystem::path fijadas = TAVENOR_LINEAS_LEIDAS;
  const std::filesystem::path distintas = std::filesystem::current_path() / "lineas_leidas";
  for (const TLugar& lugar : lugares) {
    SCOPED_TRACE(lugar.nombre);
    lugar.guardar(90);
    lugar.cargar(90);  // what a process reads once
    std::unique_ptr<TDocumentoTPV> d;
    const TSentenciasVistas vistas = SentenciasDe([&] { d = lugar.cargar(90); });
    EXPECT_TRUE(d->GetErrorLectura().empty()) << d->GetErrorLectura();
    EXPECT_EQ(vistas, lugar.sentencias);
    std::string leido;
    for (const std::string& s : Lineas(*d, lugar.tabla)) leido += s + "\n";
    const std::filesystem::path fichero = fijadas / (std::string(lugar.fichero) + ".txt");
    if (leido != Leer(fichero)) {
      std::filesystem::create_directories(distintas);
      std::ofstream(distintas / fichero.filename(), std::ios::binary) << leido;
      ADD_FAILURE() << "the lines differ from " << fichero << ": see " << distintas / fichero.filename();
    }
    Deshacer();
  }
}

// A page of closed tickets and one of point-of-sale invoices read together:
// each document's lines as its single load reads them, its TicketBAI record,
// the lines, their kit checks and the records each in one statement for the page.
TEST_F(LineasLeidasTest, APageReadsTheLinesAndTicketBaiRecordsOfItsDocumentsTogether) {
  struct TCaso {
    const char* nombre;
    TTablaTPV tabla;
    std::function<std::unique_ptr<TDocumentoTPV>()> nuevo;
    const char* cabeceras;  // the page's header rows
    std::function<std::vector<std::unique_ptr<TDocumentoTPV>>(const TConsulta&)> pagina;
  };
  const TCaso casos[] = {
      {"closed tickets", TTablaTPV::Venta, [] { return std::unique_ptr<TDocumentoTPV>(std::make_unique<TTicket>()); },
       "SELECT * FROM TICKET WHERE SERIE_ = 1 AND TICKET_ BETWEEN 91 AND 93 ORDER BY TICKET_",
       [](const TConsulta& c) {
         std::vector<std::unique_ptr<TDocumentoTPV>> r;
         for (auto& t : CargarDocumentos<TTicket>(Query(), c)) r.push_back(std::move(t));
         return r;
       }},
      {"point-of-sale invoices", TTablaTPV::Factura,
       [] { return std::unique_ptr<TDocumentoTPV>(std::make_unique<TFacturaTPV>()); },
       "SELECT * FROM FACTURA WHERE SERIE_ = 1 AND FACTURA_ BETWEEN 91 AND 93 ORDER BY FACTURA_",
       [](const TConsulta& c) {
         std::vector<std::unique_ptr<TDocumentoTPV>> r;
         for (auto& f : CargarDocumentos<TFacturaTPV>(Query(), c)) r.push_back(std::move(f));
         return r;
       }},
  };
  const std::string tabla[] = {"LINEAVENTA", "LINEAFACTURA"};
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Three documents: every kind of line with a TicketBAI record, a plain
    // line and a pack the first one holds too, and no line at all.
    for (int n : {91, 92, 93}) {
      auto d = caso.nuevo();
      EnCaja(*d, n, kCaja, kCliente);
      if (n == 91) {
        Llenar(*d);
        Exec("INSERT INTO TICKETBAI (TICKETBAI_ID, TIPO_DOC, SERIE_, NUMERO_) VALUES (7091, 'TI', 1, 91)");
        d->Datos().TicketBaiId = 7091;
      }
      if (n == 92) {
        Linea(*d, "CAFE", 1, 1.3);
        LineaPack(*d);
      }
      ASSERT_EQ(d->Insertar(Sql()), 1);
    }
    std::vector<std::vector<std::string>> solas;
    for (int n : {91, 92, 93}) {
      auto d = caso.nuevo();
      EnCaja(*d, n, kCaja, kCliente);
      ASSERT_EQ(d->Consultar(Query()), 1);
      solas.push_back(Lineas(*d, caso.tabla));
    }
    std::vector<std::unique_ptr<TDocumentoTPV>> pagina;
    const TSentenciasVistas vistas = SentenciasDe([&] { pagina = caso.pagina(TConsulta(caso.cabeceras)); });
    ASSERT_EQ(pagina.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(91 + i);
      EXPECT_TRUE(pagina[i]->GetErrorLectura().empty()) << pagina[i]->GetErrorLectura();
      EXPECT_EQ(Lineas(*pagina[i], caso.tabla), solas[i]);
      EXPECT_EQ(pagina[i]->GetTicketBai() != nullptr, i == 0);
    }
    ASSERT_NE(pagina[0]->GetTicketBai(), nullptr);
    EXPECT_EQ(pagina[0]->GetTicketBai()->Datos().TicketBaiId, 7091);
    const auto veces = [&](const std::string& parte) {
      return std::count_if(vistas.textos.begin(), vistas.textos.end(),
                           [&](const std::string& t) { return t.find(parte) != std::string::npos; });
    };
    // The lines' rows, and before them the kit checks of what they name.
    EXPECT_EQ(veces("FROM " + tabla[&caso - casos] + " L"), 2) << ::testing::PrintToString(vistas);
    EXPECT_EQ(veces("FROM " + tabla[&caso - casos] + " L LEFT OUTER JOIN COMBINADO"), 1)
        << ::testing::PrintToString(vistas);
    EXPECT_EQ(veces("FROM TICKETBAI"), 1) << ::testing::PrintToString(vistas);
    Deshacer();
  }
}

// A page's kits, several of each kind, read together: each line's kit as the
// document's single load gives it, and the page's statements the same for one
// kit of each kind as for five.
class KitsPaginaTest : public LineasLeidasTest {
 protected:
  // Packs PK0 (no components) to PK5, PK2's article holding a property;
  // combinations CB1 to CB5; vouchers BN1 to BN5. The components go in out of
  // their codes' order, some kit articles hold stock rows.
  static void Kits() {
    for (int i = 0; i <= 5; ++i) {
      const std::string n = std::to_string(i);
      for (const char* prefijo : {"PK", "CB", "BN"}) {
        if (i == 0 && std::string(prefijo) != "PK") continue;
        const std::string codigo = prefijo + n;
        Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES ('" +
             codigo + "', 'Kit " + codigo + "', 10, 'UD', 0." + n + ", " + n + ".5, 'S')");
        if (i % 2 == 1)
          Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('" + codigo + "', 'T1', " + n + ")");
      }
      const std::string pk = "PK" + n;
      Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('" + pk + "', 'Pack " + n + "')");
      if (i == 0) continue;
      Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('" + pk + "', 'LECHE', " + n + ")");
      Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('" + pk + "', 'CAFE', 2)");
      const std::string cb = "CB" + n;
      Exec("INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('" + cb + "', 'CAFE', 'Combinado " + n +
           "')");
      Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('" + cb + "', 'QUESO', 1)");
      Exec("INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('" + cb + "', 'BACON', " + n + ")");
      const std::string bn = "BN" + n;
      Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('" + bn + "', 'Bono " + n + "', " + n + ")");
      Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('" + bn + "', 'LECHE', 5)");
      Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('" + bn + "', 'CAFE', " + n + "0)");
    }
    Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('PK2', 'TALLA')");
  }
  // `codigos`' lines on `d`, each holding its kit ("PK…" a pack, "CB…" a
  // combination, "BN…" a voucher), any other a plain line.
  static void Llenar(TDocumentoTPV& d, std::initializer_list<const char*> codigos) {
    for (const std::string codigo : codigos) {
      if (codigo.starts_with("PK"))
        LineaKit<TPack>(d, codigo, 3.5);
      else if (codigo.starts_with("CB"))
        LineaKit<TCombinado>(d, codigo, 1.6);
      else if (codigo.starts_with("BN"))
        LineaKit<TBono>(d, codigo, 11);
      else
        Linea(d, codigo, 1, 1.3);
    }
  }
};

TEST_F(KitsPaginaTest, APageReadsItsLinesKitsTogetherAsEachDocumentsOwnLoad) {
  Kits();
  const std::vector<std::initializer_list<const char*>> documentos = {
      {"PK1", "CB1", "BN1", "CAFE"},
      {"PK3", "CB2", "BN2", "PK4", "LECHE"},
      {"PK5", "CB3", "CB4", "BN3", "BN4", "PK1"},
      {"CB5", "BN5", "PK0", "CB1"},
      {"PK2", "CAFE"},
  };
  for (std::size_t i = 0; i < documentos.size(); ++i) {
    auto t = Nuevo(201 + static_cast<int>(i));
    Llenar(*t, documentos[i]);
    ASSERT_EQ(t->Insertar(Sql()), 1);
  }
  std::vector<std::vector<std::string>> solas;
  for (std::size_t i = 0; i < documentos.size(); ++i) {
    auto t = Nuevo(201 + static_cast<int>(i));
    ASSERT_EQ(t->Consultar(Query()), 1);
    solas.push_back(Lineas(*t, TTablaTPV::Venta));
  }
  const auto pagina = [](int ultimo) {
    return CargarDocumentos<TTicket>(Query(), TConsulta("SELECT * FROM TICKET WHERE SERIE_ = 1 AND TICKET_ BETWEEN "
                                                        "201 AND " + std::to_string(ultimo) + " ORDER BY TICKET_"));
  };
  struct TCaso {
    const char* nombre;
    int ultimo;
  };
  // One kit of each kind; five packs, combinations and vouchers, one without
  // components and one named twice; those and a pack whose article holds a
  // property (its breakdowns are its own load's).
  const TCaso casos[] = {{"one of each", 201}, {"five of each", 204}, {"with a property", 205}};
  std::vector<TSentenciasVistas> vistas;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    std::vector<std::unique_ptr<TTicket>> leidos;
    vistas.push_back(SentenciasDe([&] { leidos = pagina(caso.ultimo); }));
    ASSERT_EQ(leidos.size(), static_cast<std::size_t>(caso.ultimo - 200));
    for (std::size_t i = 0; i < leidos.size(); ++i) {
      SCOPED_TRACE(201 + i);
      EXPECT_TRUE(leidos[i]->GetErrorLectura().empty()) << leidos[i]->GetErrorLectura();
      EXPECT_EQ(Lineas(*leidos[i], TTablaTPV::Venta), solas[i]);
    }
  }
  // Headers, payments, kit checks, properties, lines, customer and what it
  // holds, VAT type, due dates and 4 a kind of kit: its kit articles, their
  // files, their stock rows, its joined rows.
  EXPECT_EQ(vistas[0], 25u) << ::testing::PrintToString(vistas[0]);
  EXPECT_EQ(vistas[1], vistas[0].cuenta) << ::testing::PrintToString(vistas[1]);
  const auto veces = [&](const TSentenciasVistas& v, const std::string& parte) {
    return std::count_if(v.textos.begin(), v.textos.end(),
                         [&](const std::string& t) { return t.find(parte) != std::string::npos; });
  };
  for (const char* tabla : {"FROM PACK P", "FROM COMBINADO C", "FROM BONO B"})
    EXPECT_EQ(veces(vistas[1], tabla), 1) << tabla << ::testing::PrintToString(vistas[1]);
  Deshacer();
}

// The kit checks of a parked and of a reserved ticket's lines, read from their
// tables: each kit as its own load gives it, the kits of a kind read together.
TEST_F(KitsPaginaTest, ParkedAndReservedLinesPreloadTheirKits) {
  struct TCaso {
    const char* nombre;
    TTablaTPV tabla;
    std::function<void(TTicket&)> guardar;
  };
  const TCaso casos[] = {
      {"parked", TTablaTPV::Aparcado,
       [](TTicket& t) {
         Exec("INSERT INTO TICKET_APARCADO (TICKET_, SERIE_, CAJA_, CLIENTE_) VALUES (95, 1, 2, " +
              std::to_string(kCliente) + ")");
         t.SetClaveAparcado({95, kSerie, kCaja});
         t.InsertarLineasAparcado(Sql());
       }},
      {"reserved", TTablaTPV::Reservado,
       [](TTicket& t) {
         Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (95)");
         t.InsertarLineasReservado(Sql());
       }},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Kits();
    auto t = Nuevo(95);
    Llenar(*t, {"PK1", "CB1", "BN1", "PK3", "CB2", "BN2", "CAFE"});
    caso.guardar(*t);
    TArticulosPagina pagina;
    pagina.PrecargarKits(Query(), TPaginaClaves({"L.TICKET_"}, {{TValorSQL::Entero(95)}}),
                         filas_tpv::Tabla(caso.tabla));
    // The first ask of a kind reads its kits; the second's is read then.
    const auto comprobar = [](const char* primero, const char* segundo, auto pedir, auto propio) {
      const auto retrato = [](const TKit* k) {
        std::vector<std::string> r;
        if (k != nullptr) Kit(r, *k);
        return r;
      };
      for (const char* codigo : {primero, segundo}) {
        SCOPED_TRACE(codigo);
        const TSentenciasVistas vistas = SentenciasDe([&] { ASSERT_NE(pedir(codigo), nullptr); });
        EXPECT_EQ(vistas.cuenta == 0, codigo == segundo) << ::testing::PrintToString(vistas);
        auto solo = propio();
        solo->SetArticulo(codigo);
        ASSERT_EQ(solo->Consultar(Query()), 2);
        EXPECT_EQ(retrato(pedir(codigo).get()), retrato(solo.get()));
      }
    };
    comprobar("CB1", "CB2", [&](const char* c) { return pagina.Combinado(c, Query()); },
              [] { return std::make_unique<TCombinado>(); });
    comprobar("PK1", "PK3", [&](const char* c) { return pagina.Pack(c, Query()); },
              [] { return std::make_unique<TPack>(); });
    comprobar("BN1", "BN2", [&](const char* c) { return pagina.Bono(c, Query()); },
              [] { return std::make_unique<TBono>(); });
    for (const char* codigo : {"CAFE", "CB1"}) EXPECT_EQ(pagina.Pack(codigo, Query()), nullptr) << codigo;
    Deshacer();
  }
}

}  // namespace
