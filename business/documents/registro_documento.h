// TRegistroDocumento<T>: the declaration of a document kind (declaracion.h) with
// what only documents declare, chained like it:
//   .Numerada(TClaseNumeracion::AlbaranVenta): an insert of number 0 numbers the
//       document itself (NumerarDocumento) with the first number free in the
//       declaration's table among the rows of its key's other values (series,
//       type), the number being the key column NUMERO_ unless named; a number of
//       its own is kept and moves no counter unless the kind says so
//       (registrarPropio: RegistrarNumeroPropio);
//   .Lineas(&T::Lineas, {"TIPO_", "SERIE_", "NUMERO_"}, "NUM_LIN"): the
//       document's lines, a detail saved by position whose items move stock
//       through their MoverStock(sql, signo), where they have one;
//   .Firma("PA_FIRMA", "PA_FECHAFIRMA"): the signature picture and its date, as
//       GuardarFirma binds them and LeerFirma reads them (each read only where
//       the row has it);
//   .Parcial(TEscrituraParcial::Firma, {"SA_FIRMA", …}): the header columns a
//       write of that one change updates (TDocumento::ModificarParcial), each a
//       declared column, written as the update writes it;
//   .Parcial("servido", {"SERVIDO"}, {"CAJA_"}): a named partial write
//       (TDocumento::EscribirParcial): the one UPDATE of the header row by the
//       declared key that sets those columns alone, whether or not the whole
//       update writes them (a column the insert alone writes, a read-only one),
//       a column with ModificarSi only while it holds; the third list adds
//       columns to the key's condition; .ValorParcial(column, value) binds a
//       value of its own for a column of the last partial write, as it gives
//       it (a moment stamped by the write, a mark it derives, a date of day 0),
//       .FiltroParcial(predicate) ends its condition with a fixed predicate (the
//       state a mark switches from), .ExpresionParcial(column, expression)
//       sets a column to a declared expression the server evaluates over the
//       row (the collected mark of the invoice a corrective one corrects),
//       .ClaveParcial({columns}) names its rows by
//       those columns instead of the key (every note an invoice links, by the
//       invoice's columns); TDocumento::EscribirParcialEn narrows such a write
//       to a list of keys;
//   .Lectura("SELECT F.*, A.* FROM FACTURA F LEFT JOIN …", "F"): the header's
//       load (TDocumento::Consultar) reads the row joined with others: the
//       statement up to its WHERE, naming the table by the alias, to which the
//       load adds the key condition.
// A base's fragment (Fragmento()) may declare the lines too: a kind that
// includes it has them as its own. A kind that includes another kind's
// declaration takes its header read and its extras too.
// TDeclaracionDocumento is what the document operations read of it
// (documento_declarado.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/core/declaracion.h"
#include "business/core/gemelo.h"
#include "business/documents/numeracion.h"

// The changes a stored document takes without being written whole: a signature
// (the picture, its date and signing contact), an advance received (the
// header's advance amounts and collected mark) and a stock booking (the booked
// mark and the totals the booking computes, where its lines' rows stay as stored). Each kind declares the header
// columns that change with it, the synchronisation mark its update sets included.
enum class TEscrituraParcial : std::uint8_t { Firma, Anticipo, Stock };

// What a single load reads of a key whose header is not stored: nothing (the
// document is left as it was); its attachments, its details emptied; or its
// details and its attachments. Either of the last two leaves the document
// stored and unchanged.
enum class TSinCabecera : std::uint8_t { Nada, Ficheros, DetallesYFicheros };

// The documents a kind's extras (.Extras) are read for: those whose header's
// own values read whole, or every one found, read in part or not (extras kept
// by the document's key alone), or those whose header and named objects read
// whole, read after the objects: the first of them that fails marks the
// document read in part (by its description) and nothing after it is read.
enum class TExtrasDe : std::uint8_t { Enteros, Hallados, TrasObjetos };

// A partial write as its kind declares it (.Parcial): the columns it sets, in
// order, the columns its condition adds to the key and the values it binds
// instead of the columns' own.
struct TEscrituraDeclarada {
  std::string nombre;
  std::vector<std::string> columnas;
  std::vector<std::string> condicion;
  std::vector<std::pair<std::string, std::function<TValorCampo(const TPortadorDatos&)>>> valores;
  std::string filtro;  // a fixed predicate the condition ends with; empty: none
  // Columns set to a fixed SQL expression the server evaluates over the row as
  // stored (declared text, never data), nothing bound for them.
  std::vector<std::pair<std::string, std::string>> expresiones;
  // The columns that name its rows in place of the key, each bound under a
  // parameter of its own (kParametroClaveParcial and its name), so that the
  // write may set them too; empty: the key.
  std::vector<std::string> clave;
};

// The prefix of the parameters of a partial write's ClaveParcial columns.
inline constexpr const char* kParametroClaveParcial = "DE_";

class TDeclaracionDocumento : public TDeclaracion {
 public:
  // One line's share of a stock walk.
  using TMoverStock = std::function<void(TPortadorDatos& linea, TIBSQL& sql, int signo)>;

  const std::optional<TClaseNumeracion>& Numeracion() const { return FNumeracion; }
  bool RegistraNumeroPropio() const { return FRegistraNumeroPropio; }
  // Where `documento` (of this kind) searches its first free number.
  TLugarNumero LugarNumero(const TPortadorDatos& documento, int variante) const {
    return {*this, documento, variante, FColumnaNumero};
  }
  // The detail of the lines; null for a kind without lines.
  const TDetalle* Lineas() const { return FLineas < 0 ? nullptr : &Detalles()[static_cast<std::size_t>(FLineas)]; }
  // Null where the lines move no stock of their own.
  const TMoverStock& MoverStock() const { return FMoverStock; }
  // The header columns of a partial write; empty where the kind declares none.
  const std::vector<std::string>& ColumnasParciales(TEscrituraParcial parcial) const {
    static const std::vector<std::string> ninguna;
    const TEscrituraDeclarada* e = EscrituraParcial(NombreParcial(parcial));
    return e == nullptr ? ninguna : e->columnas;
  }
  // The partial write of that name; null where the kind declares none.
  const TEscrituraDeclarada* EscrituraParcial(std::string_view nombre) const {
    for (const TEscrituraDeclarada& e : FParciales)
      if (e.nombre == nombre) return &e;
    return nullptr;
  }
  // The name a partial write of the enumeration is declared under.
  static const char* NombreParcial(TEscrituraParcial parcial) {
    static constexpr const char* kNombres[] = {"firma", "anticipo", "stock"};
    return kNombres[static_cast<std::size_t>(parcial)];
  }
  // The UPDATE of `escritura` for `documento` in `variante`, and the binding of
  // its values and key (documento_declarado.cpp); std::logic_error for a column
  // it cannot set.
  std::string TextoParcial(const TEscrituraDeclarada& escritura, const TPortadorDatos& documento,
                           int variante) const;
  void EnlazarParcial(const TEscrituraDeclarada& escritura, const TPortadorDatos& documento, TIBCustomStatement& sql,
                      int variante) const;
  // What the kind loads beside the declared parts (.Extras): given documents
  // of this kind and one variant, each found with its header's own values
  // read whole, what they name and their details not yet read (whatever
  // becomes of those); the single load (TDocumento::Consultar) passes its one
  // document, a page load may pass its page. It reads for all of them in a number of
  // statements that does not grow with their number; a failure reaches the
  // caller unless the extras mark their document read in part. Nothing where
  // the kind declares none.
  void CargarExtras(TIBQuery& query, std::span<TPortadorDatos* const> documentos) const {
    if (FExtras && !documentos.empty()) FExtras(query, documentos);
  }
  // Whether the extras are read for `documento` found: read whole, or the kind
  // declares them for every document found (TExtrasDe::Hallados).
  bool LeeExtras(const TPortadorDatos& documento) const {
    return FExtrasDe == TExtrasDe::Hallados || documento.GetErrorLectura().empty();
  }
  TExtrasDe ExtrasDe() const { return FExtrasDe; }
  // The title of the reading error a header column that cannot be read marks
  // (.EnParte); null where the failure reaches the caller.
  const std::function<std::string(const TPortadorDatos&)>& TituloEnParte() const { return FTituloEnParte; }
  // What the header's row gives beyond its columns (.DeLaFila), in order.
  void LeerDeLaFila(TPortadorDatos& documento, TIBCustomStatement& fila) const {
    for (const auto& leer : FDeLaFila) leer(documento, fila);
  }
  // What a single load reads by the document's key alone (.PorClave), whether
  // its header is stored or not; nothing where the kind declares none.
  void CargarPorClave(TIBQuery& query, TPortadorDatos& documento) const {
    if (FPorClave) FPorClave(query, documento);
  }
  // What a single load reads of a key whose header is not stored (.SinCabecera).
  TSinCabecera SinCabecera() const { return FSinCabecera; }
  // True when the kind declares its header's read (.Lectura).
  bool LecturaPropia() const { return !FLectura.empty(); }
  // That read up to its WHERE, and the alias of the header's table in it.
  const std::string& SelectLectura() const { return FLectura; }
  const std::string& AliasLectura() const { return FAliasLectura; }
  // The load of one header by its key: the declared read (.Lectura) with the
  // key condition on its alias, else SqlConsultar.
  std::string SqlConsultarDocumento(int variante = kVariantePrincipal) const {
    if (FLectura.empty()) return SqlConsultar(variante);
    std::string texto = FLectura;
    const char* enlace = " WHERE ";
    for (const TColumna* c : ColumnasClave()) {
      if (!c->EstaEn(Variante(variante))) continue;
      texto += enlace + FAliasLectura + "." + c->NombreEn(Variante(variante)) + " = :" + c->nombre;
      enlace = " AND ";
    }
    return texto;
  }
  // What tells a resend of the kind (.Gemelo); null where it declares none.
  const TGemeloDeclarado* Gemelo() const { return FGemelo ? &*FGemelo : nullptr; }

 protected:
  using TDeclaracion::TDeclaracion;

  // Appends `fragmento` (IncluirFragmento) with its lines, where it declares them.
  void IncluirDocumento(const TDeclaracionDocumento& fragmento) {
    const int antes = static_cast<int>(Detalles().size());
    IncluirFragmento(fragmento);
    if (fragmento.FExtras) {
      FExtras = fragmento.FExtras;
      FExtrasDe = fragmento.FExtrasDe;
    }
    if (fragmento.FPorClave) FPorClave = fragmento.FPorClave;
    if (fragmento.FTituloEnParte) FTituloEnParte = fragmento.FTituloEnParte;
    FDeLaFila.insert(FDeLaFila.end(), fragmento.FDeLaFila.begin(), fragmento.FDeLaFila.end());
    if (fragmento.FSinCabecera != TSinCabecera::Nada) FSinCabecera = fragmento.FSinCabecera;
    if (!fragmento.FLectura.empty() && FLectura.empty()) {
      FLectura = fragmento.FLectura;
      FAliasLectura = fragmento.FAliasLectura;
    }
    if (fragmento.FLineas < 0) return;
    FLineas = antes + fragmento.FLineas;
    FMoverStock = fragmento.FMoverStock;
  }
  // The fragment's partial writes, where it declares them.
  void IncluirParciales(const TDeclaracionDocumento& fragmento) {
    for (const TEscrituraDeclarada& e : fragmento.FParciales) AgregarParcial(e);
  }
  // `escritura`, in place of one of the same name.
  TEscrituraDeclarada& AgregarParcial(TEscrituraDeclarada escritura) {
    for (TEscrituraDeclarada& e : FParciales)
      if (e.nombre == escritura.nombre) return e = std::move(escritura);
    return FParciales.emplace_back(std::move(escritura));
  }

  std::optional<TClaseNumeracion> FNumeracion;
  bool FRegistraNumeroPropio = false;
  std::string FColumnaNumero;
  int FLineas = -1;
  TMoverStock FMoverStock;
  std::vector<TEscrituraDeclarada> FParciales;
  std::string FLectura;
  std::string FAliasLectura;
  std::optional<TGemeloDeclarado> FGemelo;
  std::function<void(TIBQuery&, std::span<TPortadorDatos* const>)> FExtras;
  TExtrasDe FExtrasDe = TExtrasDe::Enteros;
  TSinCabecera FSinCabecera = TSinCabecera::Nada;
  std::function<void(TIBQuery&, TPortadorDatos&)> FPorClave;
  std::function<std::string(const TPortadorDatos&)> FTituloEnParte;
  std::vector<std::function<void(TPortadorDatos&, TIBCustomStatement&)>> FDeLaFila;
};

template <class T>
class TRegistroDocumento : public TRegistroBase<T, TRegistroDocumento<T>, TDeclaracionDocumento> {
  using TBase = TRegistroBase<T, TRegistroDocumento<T>, TDeclaracionDocumento>;

 public:
  TRegistroDocumento(TIdentidadObjeto identidad, std::string tabla) : TBase(std::move(identidad), std::move(tabla)) {}
  TRegistroDocumento(TIdentidadObjeto identidad, std::initializer_list<TVarianteTabla> variantes)
      : TBase(std::move(identidad), variantes) {}

  // The columns (and lines) a base declares once for the kinds that derive it;
  // it has no table of its own.
  static TRegistroDocumento Fragmento() { return TRegistroDocumento({}, std::string()); }

  using TBase::Incluir;
  // A base's document fragment, with its lines.
  template <class B>
    requires std::is_base_of_v<B, T>
  TRegistroDocumento& Incluir(const TRegistroDocumento<B>& fragmento) {
    this->IncluirDocumento(fragmento);
    this->IncluirParciales(fragmento);
    if (const TGemeloDeclarado* g = fragmento.Gemelo()) this->FGemelo = *g;
    return *this;
  }

  // `columnaNumero` must be a column of the key (the first numbering raises
  // std::logic_error where it is not); it may be declared after this.
  TRegistroDocumento& Numerada(TClaseNumeracion clase, bool registrarPropio = false,
                               std::string columnaNumero = "NUMERO_") {
    this->FNumeracion = clase;
    this->FRegistraNumeroPropio = registrarPropio;
    this->FColumnaNumero = std::move(columnaNumero);
    return *this;
  }

  // Raises std::logic_error for a column the declaration does not hold (yet).
  TRegistroDocumento& Parcial(TEscrituraParcial parcial, std::vector<std::string> columnas) {
    return Parcial(this->NombreParcial(parcial), std::move(columnas));
  }
  TRegistroDocumento& Parcial(std::string nombre, std::vector<std::string> columnas,
                              std::vector<std::string> condicion = {}) {
    for (const auto* lista : {&columnas, &condicion})
      for (const std::string& c : *lista)
        if (this->Columna(c) == nullptr) throw std::logic_error("TRegistroDocumento::Parcial: no column " + c);
    const TEscrituraDeclarada& e =
        this->AgregarParcial({std::move(nombre), std::move(columnas), std::move(condicion), {}, {}, {}, {}});
    FUltimaParcial = static_cast<std::size_t>(&e - this->FParciales.data());
    return *this;
  }
  // The value the last partial write binds for `columna`, one of its columns,
  // as `valor` gives it (not made NULL as the column's own would be).
  TRegistroDocumento& ValorParcial(std::string columna, std::function<TValorCampo(const T&)> valor) {
    if (!FUltimaParcial) throw std::logic_error("TRegistroDocumento::ValorParcial: no partial write");
    TEscrituraDeclarada& e = this->FParciales[*FUltimaParcial];
    if (std::find(e.columnas.begin(), e.columnas.end(), columna) == e.columnas.end())
      throw std::logic_error("TRegistroDocumento::ValorParcial: " + columna + " is not written by " + e.nombre);
    e.valores.emplace_back(std::move(columna), [valor = std::move(valor)](const TPortadorDatos& o) {
      return valor(static_cast<const T&>(o));
    });
    return *this;
  }

  // The SQL expression (declared text, never data) the last partial write sets
  // `columna`, one of its columns, to: evaluated by the server over the row as
  // stored, naming the table by its own name (a value another row holds).
  TRegistroDocumento& ExpresionParcial(std::string columna, std::string expresion) {
    if (!FUltimaParcial) throw std::logic_error("TRegistroDocumento::ExpresionParcial: no partial write");
    TEscrituraDeclarada& e = this->FParciales[*FUltimaParcial];
    if (std::find(e.columnas.begin(), e.columnas.end(), columna) == e.columnas.end())
      throw std::logic_error("TRegistroDocumento::ExpresionParcial: " + columna + " is not written by " + e.nombre);
    e.expresiones.emplace_back(std::move(columna), std::move(expresion));
    return *this;
  }

  // The fixed predicate (declared text, never data) the last partial write's
  // condition ends with: "STOCK IS DISTINCT FROM 'S'" writes only a row not so yet.
  TRegistroDocumento& FiltroParcial(std::string predicado) {
    if (!FUltimaParcial) throw std::logic_error("TRegistroDocumento::FiltroParcial: no partial write");
    this->FParciales[*FUltimaParcial].filtro = std::move(predicado);
    return *this;
  }

  // The columns that name the last partial write's rows instead of the key:
  // every row whose columns hold the document's values (the notes of an
  // invoice, by its columns), whichever it sets.
  TRegistroDocumento& ClaveParcial(std::vector<std::string> columnas) {
    if (!FUltimaParcial) throw std::logic_error("TRegistroDocumento::ClaveParcial: no partial write");
    for (const std::string& c : columnas)
      if (this->Columna(c) == nullptr) throw std::logic_error("TRegistroDocumento::ClaveParcial: no column " + c);
    this->FParciales[*FUltimaParcial].clave = std::move(columnas);
    return *this;
  }

  TRegistroDocumento& Lectura(std::string select, std::string alias) {
    this->FLectura = std::move(select);
    this->FAliasLectura = std::move(alias);
    return *this;
  }

  // .Gemelo("FECHA", "NUMERO_", {columns, lists}): what tells a resend of the
  // kind (core/gemelo.h), read by DocumentosGemelos (documento_gemelo.h). A kind
  // that includes another's declaration (Incluir) tells its twins as that one
  // does; .Gemelo(other) tells them as `other` does. `momento`, `numero` and the
  // header columns compared must be declared (std::logic_error); a list's columns
  // are checked by the first look-up.
  using TDeclaracionDocumento::Gemelo;
  TRegistroDocumento& Gemelo(std::string momento, std::string numero, TGemelo gemelo) {
    for (const std::string* c : {&momento, &numero})
      if (this->Columna(*c) == nullptr) throw std::logic_error("TRegistroDocumento::Gemelo: no column " + *c);
    for (const std::string& c : gemelo.columnas)
      if (this->Columna(c) == nullptr) throw std::logic_error("TRegistroDocumento::Gemelo: no column " + c);
    this->FGemelo = TGemeloDeclarado{std::move(momento), std::move(numero), std::move(gemelo)};
    return *this;
  }
  TRegistroDocumento& Gemelo(const TDeclaracionDocumento& como) {
    const TGemeloDeclarado* g = como.Gemelo();
    if (g == nullptr) throw std::logic_error("TRegistroDocumento::Gemelo: " + como.Tabla() + " declares no twin");
    return Gemelo(g->momento, g->numero, g->gemelo);
  }
  // .SinCabecera(lo): a single load of a key whose header is not stored still
  // reads what hangs on the key (TDocumento::Consultar).
  TRegistroDocumento& SinCabecera(TSinCabecera lo) {
    this->FSinCabecera = lo;
    return *this;
  }
  // .PorClave(cargar): what a single load reads by the document's key alone,
  // right after looking for its header, found or not (rows another table keeps
  // by the key: a point-of-sale document's payments); a key without a header
  // then reads what .SinCabecera says.
  TRegistroDocumento& PorClave(std::function<void(TIBQuery&, T&)> cargar) {
    this->FPorClave = [cargar = std::move(cargar)](TIBQuery& query, TPortadorDatos& documento) {
      cargar(query, static_cast<T&>(documento));
    };
    return *this;
  }
  // .EnParte(titulo): a header column that cannot be read (a company's table
  // without it) marks the document read in part, titled titulo(documento),
  // instead of raising; what was read stays and no object or extra is read.
  TRegistroDocumento& EnParte(std::function<std::string(const T&)> titulo) {
    this->FTituloEnParte = [titulo = std::move(titulo)](const TPortadorDatos& documento) {
      return titulo(static_cast<const T&>(documento));
    };
    return *this;
  }
  // .DeLaFila(leer): what the header's row gives beyond its columns (the rows
  // of objects its joined read, .Lectura, carries; what the document's owner
  // says of it), read right after them, in the single and the page load; runs
  // no statement.
  TRegistroDocumento& DeLaFila(std::function<void(T&, TIBCustomStatement&)> leer) {
    this->FDeLaFila.push_back([leer = std::move(leer)](TPortadorDatos& documento, TIBCustomStatement& fila) {
      leer(static_cast<T&>(documento), fila);
    });
    return *this;
  }
  // .Extras(cargar, de): what the kind loads beside its declared parts, for the
  // documents given (CargarExtras): those read whole, or, with
  // TExtrasDe::Hallados, every one found, or, with TExtrasDe::TrasObjetos,
  // those whose objects read whole too, after them.
  TRegistroDocumento& Extras(std::function<void(TIBQuery&, std::span<T* const>)> extras,
                             TExtrasDe de = TExtrasDe::Enteros) {
    this->FExtrasDe = de;
    this->FExtras = [extras = std::move(extras)](TIBQuery& query, std::span<TPortadorDatos* const> documentos) {
      std::vector<T*> propios;
      propios.reserve(documentos.size());
      for (TPortadorDatos* d : documentos) propios.push_back(static_cast<T*>(d));
      extras(query, propios);
    };
    return *this;
  }

  TRegistroDocumento& Firma(std::string columna, std::string columnaFecha) {
    this->Propia(
            std::move(columna), TTipoColumna::Blob, [](T& d, const TValorCampo& v) { d.LeerValorFirma(v); },
            [](const T& d) { return d.ValorFirma(); })
        .Opcional();
    this->Propia(
            std::move(columnaFecha), TTipoColumna::FechaHora,
            [](T& d, const TValorCampo& v) { d.LeerValorFechaFirma(v); }, [](const T& d) { return d.ValorFechaFirma(); })
        .Opcional();
    return *this;
  }

  template <class C, class L>
    requires std::is_base_of_v<C, T>
  TRegistroDocumento& Lineas(TConjuntoDetalle<L>& (C::*lista)(), std::vector<std::string> propietario,
                             std::string posicion) {
    this->Detalle(lista, std::move(propietario), std::move(posicion));
    this->FLineas = static_cast<int>(this->Detalles().size()) - 1;
    if constexpr (requires(L& l, TIBSQL& sql) { l.MoverStock(sql, 1); })
      this->FMoverStock = [](TPortadorDatos& linea, TIBSQL& sql, int signo) {
        static_cast<L&>(linea).MoverStock(sql, signo);
      };
    return *this;
  }

 private:
  std::optional<std::size_t> FUltimaParcial;  // the partial write ValorParcial adds to
};
