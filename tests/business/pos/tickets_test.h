// Helpers of the ticket suites: a company with two cash registers of series 1, a
// warehouse, customers with a clean balance, articles with properties and a
// breakdown, a set menu, the three kits, groups of extras and offers of every
// kind; tickets and lines built in memory.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "business/catalogue/bono.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/grupo.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/pack.h"
#include "business/documents/caja.h"
#include "business/documents/ticket_bai.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/lines/linea_venta.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "business/pricing/oferta_dto.h"
#include "business/treasury/forma_pago.h"
#include "platform/db/ib_statement.h"
#include "tests/business/empresa_test.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/sentencias_vistas.h"

namespace tickets_test {

constexpr std::int32_t kSerie = 1;
constexpr std::int32_t kCaja = 2;
constexpr std::int32_t kOtraCaja = 3;
constexpr std::int32_t kCliente = 701;
constexpr std::int32_t kOtroCliente = 702;

// The suite's fixture rows, committed once.
inline const std::vector<std::string>& FilasBase() {
  static const std::vector<std::string> filas = {
      "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
      "INSERT INTO IVA (IVA_, IVA, REC) VALUES (10, 10, 1.4)",
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('T1', 'Tienda')",
      "INSERT INTO CAJA (CAJA_, SERIE_, ALMACEN_, NOMBRE) VALUES (2, 1, 'T1', 'Caja 2')",
      "INSERT INTO CAJA (CAJA_, SERIE_, ALMACEN_, NOMBRE) VALUES (3, 1, 'T1', 'Caja 3')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO, DEBE, HABER, SALDO, CONRECARGO, EXENTOIVA) VALUES "
      "(701, 'Mesa Uno', 0, 0, 0, 0, 'N', 'N')",
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO, DEBE, HABER, SALDO, CONRECARGO, EXENTOIVA) VALUES "
      "(702, 'Mesa Dos', 0, 100, 40, 60, 'N', 'N')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('TALLA', 'Talla', 'Talla de la prenda')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('COLOR', 'Color', 'Color de la prenda')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('CAFE', 'Café', 10, 'UD', 0.25, 1.3, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('LECHE', 'Leche', 10, 'UD', 0.1, 0.5, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('QUESO', 'Extra de queso', 10, 'UD', 0.3, 1, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('BACON', 'Extra de bacon', 10, 'UD', 0.4, 1.5, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('HAMBURG', 'Hamburguesa', 10, 'UD', 2, 8, 'S')",
      "INSERT INTO GRUPOEXTRA (GRUPOEXTRA_, DESCGRUPOEXTRA) VALUES ('SALSAS', 'Salsas')",
      "INSERT INTO ARTGRUPOEXTRA (GRUPOEXTRA_, ARTICULO_, ORDENEXTRA) VALUES ('SALSAS', 'HAMBURG', 1)",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('CAMISETA', 'Camiseta', 21, 'UD', 4, 12, 'S')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISETA', 'TALLA')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISETA', 'COLOR')",
      "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'CAMISETA', 1, 1)",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISETA', 1, 'TALLA', 'M')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISETA', 1, 'COLOR', 'ROJO')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('MENU1', 'Menú del día', 10, 'UD', 4, 12, 'N')",
      "INSERT INTO MENU (MENU_, NOMBRE, NPLATOS, FIJO) VALUES ('MENU1', 'Menú del día', 2, 1)",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('SOPA', 'Sopa', 10, 'UD', 1, 5, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('ENSALADA', 'Ensalada', 10, 'UD', 1, 5, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('FILETE', 'Filete', 10, 'UD', 3, 10, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('MERLUZA', 'Merluza', 10, 'UD', 3, 10, 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('COMBI', 'Café con leche', 10, 'UD', 0.35, 1.6, 'S')",
      "INSERT INTO COMBINADO (COMBINADO_, ARTICULO_, NOMBRE) VALUES ('COMBI', 'CAFE', 'Café con leche')",
      "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('COMBI', 'CAFE', 1)",
      "INSERT INTO ARTCOMBINADO (COMBINADO_, ARTICULO_, FACTOR) VALUES ('COMBI', 'LECHE', 2)",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('PACK3', 'Tres cafés', 10, 'UD', 0.75, 3.5, 'S')",
      "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PACK3', 'Tres cafés')",
      "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK3', 'CAFE', 3)",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, PRECIOCOSTE, TARIFA1, AFECTA_STOCK) VALUES "
      "('BONO10', 'Bono 10 cafés', 21, 'UD', 2.5, 11, 'S')",
      "INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('BONO10', 'Bono 10 cafés', 0)",
      "INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('BONO10', 'CAFE', 10)",
      "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (1, 1, 'DTO5')",
      "INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, DTO, PRECIO) VALUES (1, 1, 5, 0)",
      "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (2, 2, '3X2')",
      "INSERT INTO OFERTA_XY (OFERTA_, TIPO_, X, Y) VALUES (2, 2, 3, 2)",
      "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (3, 3, 'VOL10')",
      "INSERT INTO OFERTA_VOL (OFERTA_, TIPO_, DTO, PRECIO, VOLVENTAMIN, VOLVENTAMAX) VALUES (3, 3, 10, 0, 10, 0)",
      "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (7, 7, 'RARA')",
  };
  return filas;
}

// One stored row of a line table: its NUM_LIN and further columns with their values.
struct TFila {
  int numLin;
  std::string columnas;
  std::string valores;
};
// One property value of a stored line (breakdown 1 of CAMISETA).
struct TValor {
  int numLin;
  std::string propiedad, valor;
};

// What a write left of a document's editing: the rows it answered, its new and
// modified flags and the change notifications it raised.
struct TTrasEscritura {
  int filas;
  bool nuevo, modificado;
  int cambios;
  bool operator==(const TTrasEscritura&) const = default;
};
inline void PrintTo(const TTrasEscritura& t, std::ostream* os) {
  *os << "{filas " << t.filas << (t.nuevo ? ", nuevo" : "") << (t.modificado ? ", modificado" : "") << ", cambios "
      << t.cambios << "}";
}

// A second connection with its transaction started.
struct TOtraConexion {
  explicit TOtraConexion(TCompanyTestDatabase& db) : base(db.Connect()) { transaccion.StartTransaction(); }
  std::unique_ptr<TIBDatabase> base;
  TIBTransaction transaccion{base.get()};
  TIBQuery query{base.get(), &transaccion};
  TIBSQL sql{base.get(), &transaccion};
};

class TTicketsTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    for (const std::string& fila : FilasBase()) Exec(fila);
    db_->Transaction().Commit();
  }

  // One single-purpose write of a stored document of the registers: what it
  // changes in memory, the call, the columns its UPDATE sets, whether its
  // condition names the register, and a select of the row with what it reads
  // after the write.
  template <class D>
  struct TEscrituraSuelta {
    const char* nombre;
    std::function<void(D&)> preparar;
    std::function<int(D&)> escribir;
    std::vector<std::string> columnas;
    bool porCaja;
    const char* select;
    const char* valor;
  };
  // Each write on rows 60 and 61 of series 1 on register 2 of `tabla` (stored by
  // `guardar`, numbered by `columnaNumero`): one statement, the UPDATE of the
  // row 60 by its key, the row written and row 61 left; where the condition
  // names the register, the same number's object of another register writes nothing.
  template <class D>
  static void ComprobarEscriturasSueltas(const std::vector<TEscrituraSuelta<D>>& casos, const std::string& tabla,
                                         const std::string& columnaNumero, const std::function<void(int)>& guardar) {
    const auto leer = [&](const char* select, int numero) {
      return Filas(std::string("SELECT ") + select + " FROM " + tabla + " WHERE SERIE_ = 1 AND " + columnaNumero +
                   " = " + std::to_string(numero))
          .at(0)
          .at(0);
    };
    for (const TEscrituraSuelta<D>& c : casos) {
      SCOPED_TRACE(c.nombre);
      guardar(60);
      guardar(61);
      const std::string vecino = leer(c.select, 61);
      if (c.porCaja) {
        D otra;
        EnCaja(otra, 60, kOtraCaja, kCliente);
        c.preparar(otra);
        EXPECT_EQ(c.escribir(otra), 0) << "another register's document of the number";
        EXPECT_EQ(leer(c.select, 60), vecino);
      }
      D d;
      EnCaja(d, 60, kCaja, kCliente);
      c.preparar(d);
      const std::uint64_t antes = SentenciasEjecutadas();
      EXPECT_EQ(c.escribir(d), 1);
      EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);
      std::set<std::string> clave{columnaNumero, "SERIE_"};
      if (c.porCaja) clave.insert("CAJA_");
      EXPECT_EQ(PartesUpdate(Sql().SQL().Text()), (TPartesUpdate{tabla, c.columnas, clave}));
      EXPECT_EQ(leer(c.select, 60), c.valor);
      EXPECT_EQ(leer(c.select, 61), vecino) << "the next document stays";
      Deshacer();
    }
  }

  // A new ticket on register `caja` of series 1 (warehouse T1) for `cliente`,
  // closed on 10/03/2024 14:35.
  static std::unique_ptr<TTicket> Nuevo(std::int32_t numero, std::int32_t caja = kCaja,
                                        std::int32_t cliente = kCliente) {
    auto t = std::make_unique<TTicket>();
    EnCaja(*t, numero, caja, cliente);
    return t;
  }
  // Numbers `d` on register `caja` of series 1 (warehouse T1), shift 4, for
  // `cliente`, closed on 10/03/2024 14:35.
  static void EnCaja(TDocumentoTPV& d, std::int32_t numero, std::int32_t caja, std::int32_t cliente) {
    d.Datos().Numero = numero;
    TCaja& c = d.GetTurno().GetCaja();
    c.Datos().Caja = caja;
    c.GetSerie().Datos().Serie = kSerie;
    c.GetAlmacen().Datos().Almacen = "T1";
    d.GetTurno().Datos().Turno = 4;
    d.GetCliente().Datos().Cliente = cliente;
    d.GetCliente().Datos().Nombre = "Mesa";
    d.Datos().FechaCierre = FechaCierre();
  }
  static TDateTime FechaCierre() { return 45361 + 14.0 / 24 + 35.0 / 1440; }  // 10/03/2024 14:35

  // A line of `cantidad` x `precio` of `articulo` at 10 % VAT, sold by `vendedor`.
  static TLineaVenta& Linea(TDocumentoTPV& t, const std::string& articulo, double cantidad, double precio,
                            const std::string& vendedor = "01") {
    TLineaVenta& l = t.NuevaLinea();
    TArticulo& a = l.GetArticulo();
    a.Datos().Articulo = articulo;
    a.Datos().Nombre = articulo;
    a.GetMagnitud()->Datos().Magnitud = "UD";
    a.GetIva()->Datos().Iva = 10;
    a.GetIva()->Datos().PorIva = 10;
    l.GetVendedor().DatosUsuario().Vendedor = vendedor;
    l.Datos().Concepto = articulo;
    l.Datos().Cantidad = cantidad;
    l.Datos().Precio = precio;
    l.Datos().Iva = 10;
    l.Datos().Base = cantidad * precio;
    l.Datos().Hora = FechaCierre();
    return l;
  }

  // A line of CAMISETA with its stored breakdown 1, TALLA M / COLOR ROJO, selected.
  // An extra of one unit of `articulo` named `nombre` in group SALSAS on
  // `articulo` `a` (a line's article or a set menu's dish), `incremento` dearer.
  static TExtraArticulo& Extra(TArticulo& a, const std::string& articulo, const std::string& nombre,
                               double incremento = 0) {
    TExtraArticulo& extra = a.NuevoExtra();
    extra.GetArticulo()->Datos().Articulo = articulo;
    extra.GetArticulo()->Datos().Nombre = nombre;
    extra.Datos().Factor = 1;
    if (incremento != 0) extra.Datos().IncExtra = incremento;
    extra.Datos().GrupoExtra = "SALSAS";
    return extra;
  }
  // A line of one MENU1 ("Menú del día" at 12) of the courses `grupos` (name
  // and dishes, one unit each), with `extras` on its dishes.
  struct TExtraPlato {
    int grupo, plato;
    const char* articulo;
    const char* nombre;
    double incremento;
  };
  static TLineaVenta& LineaMenu(TDocumentoTPV& t,
                                const std::vector<std::pair<std::string, std::vector<std::string>>>& grupos,
                                const std::vector<TExtraPlato>& extras) {
    TLineaVenta& l = Linea(t, "MENU1", 1, 12);
    auto menu = std::make_unique<TMenuTPV>();
    menu->SetArticulo("MENU1");
    menu->SetNombre("Menú del día");
    menu->SetPrecio(12);
    for (const auto& [nombre, platos] : grupos) {
      TGrupo& grupo = menu->NuevoGrupo();
      grupo.Datos().Grupo = nombre;
      for (const std::string& codigo : platos) {
        TArticulo& plato = grupo.NuevoArticulo();
        plato.Datos().Articulo = codigo;
        plato.Datos().Nombre = codigo;
        plato.Datos().Cantidad = 1;
        plato.Datos().Factor = 1;
      }
    }
    for (const TExtraPlato& e : extras) Extra(menu->GetGrupo(e.grupo).GetArticulo(e.plato), e.articulo, e.nombre, e.incremento);
    l.SetMenu(std::move(menu));
    return l;
  }
  static TLineaVenta& LineaDesglose(TDocumentoTPV& t) {
    TLineaVenta& l = Linea(t, "CAMISETA", 2, 12);
    l.GetArticulo().GetDesgloses().Agregar(DesgloseCamiseta());
    return l;
  }
  // CAMISETA's stored breakdown 1, TALLA M / COLOR ROJO, selected.
  static std::unique_ptr<TDesglose> DesgloseCamiseta() {
    auto d = std::make_unique<TDesglose>();
    d->Datos().Desglose = 1;
    d->Datos().Seleccionado = true;
    d->SetNuevo(false);
    for (auto [propiedad, valor] : {std::pair{"TALLA", "M"}, std::pair{"COLOR", "ROJO"}}) {
      auto v = std::make_unique<TValorPropiedad>();
      v->CrearPropiedad().Datos().Propiedad = propiedad;
      v->Datos().Valor = valor;
      d->AgregarValor(std::move(v));
    }
    return d;
  }

  // What a single load left of `d` (it answered `encontrados`), one fact a line:
  // the lines with their breakdown values, the payments, the due date, the
  // TicketBAI record, the customer as the document names it, the flags and the
  // reading error.
  static std::string Leido(TDocumentoTPV& d, int encontrados) {
    std::string r = "found " + std::to_string(encontrados) + "\nlines";
    for (int i = 0; i < d.GetCount(); ++i) {
      TArticulo& a = d.GetLinea(i).GetArticulo();
      r += " | " + a.Datos().Articulo + " x" + std::to_string(static_cast<int>(d.GetLinea(i).Datos().Cantidad));
      // A line's values come in no set order.
      std::set<std::string> valores;
      if (const TDesglose* g = a.GetDesgloses().GetSeleccionado())
        for (int v = 0; v < g->Valores().GetCount(); ++v) valores.insert(g->GetValorPropiedad(v).Datos().Valor);
      for (const std::string& v : valores) r += " " + v;
    }
    r += "\npayments " + std::to_string(d.GetFormasPago()->GetCount()) + " = " +
         std::to_string(static_cast<int>(d.GetFormasPago()->GetTotal()));
    r += "\ndue date " + (d.GetVencimientoTPV() == nullptr
                               ? std::string("none")
                               : std::to_string(static_cast<int>(d.GetVencimientoTPV()->Datos().Importe)));
    r += "\nticketbai " + (d.GetTicketBai() == nullptr ? std::string("none")
                                                       : std::to_string(d.GetTicketBai()->Datos().TicketBaiId));
    const TDatosCliente& c = d.GetCliente().Datos();
    r += "\ncustomer " + std::to_string(c.Cliente) + " " + c.Nombre + " nif " + c.Nif + " dto " +
         std::to_string(static_cast<int>(c.Dto)) + " debe " + std::to_string(static_cast<int>(c.Debe));
    r += std::string("\nflags") + (d.GetNuevo() ? " new" : "") + (d.GetModificado() ? " modified" : "");
    r += "\nerror " + d.GetErrorLectura();
    return r;
  }

  // Number 180 (or `numero`) of register 2 stored from `d` for customer 702
  // (or `cliente`) named `nombre` (NIF B0000001, 5 % off): a line of CAFE, a
  // line with property values and a payment; with `ticketBai`, that stored TicketBAI record and a due date of 4.
  static void GuardarParaCarga(TDocumentoTPV& d, const char* nombre, int ticketBai, std::int32_t numero = 180,
                               std::int32_t cliente = kOtroCliente) {
    EnCaja(d, numero, kCaja, cliente);
    d.GetCliente().Datos().Nombre = nombre;
    d.GetCliente().Datos().Nif = "B0000001";
    d.Datos().PorDto = 5;
    Linea(d, "CAFE", 3, 1.3);
    LineaDesglose(d);
    Pago(d, 1, "Efectivo", "", 7);
    if (ticketBai > 0) {
      Exec("INSERT INTO TICKETBAI (TICKETBAI_ID, TIPO_DOC, SERIE_, NUMERO_) VALUES (" + std::to_string(ticketBai) +
           ", 'TI', 1, " + std::to_string(numero) + ")");
      d.Datos().TicketBaiId = ticketBai;
      d.Datos().Cuenta = 4;
      d.CrearVencimientoTPV(4);
    }
    ASSERT_EQ(d.Insertar(Sql()), 1);
  }
  // A single load's pin: what number 180 holds (stored by `guardar`), what the
  // load leaves of the document (Leido) and how many statements it runs.
  struct TCargaFijada {
    const char* nombre;
    std::function<void()> guardar;
    const char* leido;
    std::uint64_t sentencias;
  };
  // Each case stored, loaded once (what a process reads once: a table's
  // columns), then loaded and pinned by a document `nuevo` makes for number 180
  // of register 2 that holds a line, a NIF and the modified mark; then undone.
  template <class D>
  static void ComprobarCargas(const std::vector<TCargaFijada>& casos, const std::function<std::unique_ptr<D>()>& nuevo) {
    for (const TCargaFijada& caso : casos) {
      SCOPED_TRACE(caso.nombre);
      caso.guardar();
      nuevo()->Consultar(Query());
      auto d = nuevo();
      Linea(*d, "LECHE", 1, 0.5);
      d->GetCliente().Datos().Nif = "PREVIO";
      d->SetModificado(true);
      int encontrados = -1;
      const TSentenciasVistas vistas = SentenciasDe([&] { encontrados = d->Consultar(Query()); });
      EXPECT_EQ(Leido(*d, encontrados), caso.leido);
      EXPECT_EQ(vistas, caso.sentencias);
      Deshacer();
    }
  }

  // Runs `escritura` on `d` and tells what it left (TTrasEscritura).
  static TTrasEscritura Escribir(TDocumento& d, const std::function<int()>& escritura) {
    int cambios = 0;
    d.SetOnCambio([&](TDocumento*) { ++cambios; });
    struct TQuitar {
      TDocumento& d;
      ~TQuitar() { d.SetOnCambio(nullptr); }
    } quitar{d};
    const int filas = escritura();
    return {filas, d.GetNuevo(), d.GetModificado(), cambios};
  }

  // Offer `numero`: 50 % off CAFE, valid from a month before the closing day to a
  // month after.
  static void OfertaCafe(std::int32_t numero) {
    TOfertaDto oferta;
    oferta.Datos().Dto = 50;
    oferta.DatosOferta().Oferta = numero;
    oferta.DatosOferta().FechaIni = FechaCierre() - 30;
    oferta.DatosOferta().FechaFin = FechaCierre() + 30;
    oferta.AgregarArticulo("CAFE");
    oferta.Insertar(Sql());
  }
  // A line of one unit of `articulo` at `precio` holding its stored kit of kind K.
  template <class K>
  static TLineaVenta& LineaKit(TDocumentoTPV& t, const std::string& articulo, double precio) {
    TLineaVenta& l = Linea(t, articulo, 1, precio);
    auto kit = std::make_unique<K>();
    kit->SetArticulo(articulo);
    kit->Consultar(Query());
    l.SetKit(std::move(kit));
    return l;
  }
  // A line of one stored PACK3 (three coffees) at 3.5.
  static TLineaVenta& LineaPack(TDocumentoTPV& t) { return LineaKit<TPack>(t, "PACK3", 3.5); }
  // A line selling one stored BONO10 voucher (ten coffees) at 11.
  static TLineaVenta& LineaBono(TDocumentoTPV& t) { return LineaKit<TBono>(t, "BONO10", 11); }
  // The closed ticket `numero` of series 1: its lines as "ARTICULO_ DTO OFERTA_" in
  // NUM_LIN order, and the customer vouchers it sold.
  static std::vector<std::vector<std::string>> LineasCerradas(std::int32_t numero) {
    return Filas("SELECT ARTICULO_, DTO, OFERTA_ FROM LINEAVENTA WHERE SERIE_ = 1 AND TICKET_ = " +
                 std::to_string(numero) + " ORDER BY NUM_LIN");
  }
  static std::string BonosVendidos(std::int32_t numero) {
    return Valor("SELECT COUNT(*) FROM CLIBONO WHERE SERIE_ = 1 AND TICKET_ = " + std::to_string(numero));
  }

  // Adds a payment of `importe` with payment method `forma` (description and
  // account as given) to the ticket's list.
  static void Pago(TDocumentoTPV& t, std::int16_t forma, const std::string& descripcion, const std::string& cuenta,
                   double importe) {
    Abrir("SELECT " + std::to_string(forma) + " AS FORMAPAGO_, '" + descripcion + "' AS DESCRIPCION, '" + cuenta +
          "' AS CTACONTABLE FROM RDB$DATABASE");
    t.GetFormasPago()->Anadir(Query(), importe);
    Query().Close();
  }

  static std::string Valor(const std::string& select) { return db_->Valor(select); }

  // Line rows of ticket `ticket` of series 1 on register 2 in the closed or the
  // parked line table, seller 01, with their property values.
  static void GuardarFilas(TLugarTicket lugar, int ticket, const std::vector<TFila>& filas,
                           const std::vector<TValor>& valores) {
    const std::string sufijo = lugar == TLugarTicket::Cerrado ? "" : "_APARCADO";
    const std::string clave = std::to_string(ticket) + ", 1, 2, ";
    for (const TFila& f : filas)
      Exec("INSERT INTO LINEAVENTA" + sufijo + " (TICKET_, SERIE_, CAJA_, NUM_LIN, VENDEDOR_, " + f.columnas +
           ") VALUES (" + clave + std::to_string(f.numLin) + ", '01', " + f.valores + ")");
    for (const TValor& v : valores)
      Exec("INSERT INTO VAL_PROP_LINEAVENTA" + sufijo +
           " (TICKET_, SERIE_, CAJA_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN) VALUES (" + clave +
           std::to_string(v.numLin) + ", '" + v.propiedad + "', 1, 'CAMISETA', '" + v.valor + "', '" + v.valor +
           " largo')");
  }
};

}  // namespace tickets_test
