/*
 * Reads what a save needs in bulk and answers the later steps from memory. LeerArticulos goes
 * first: it builds one shared article per code and records the article, subfamily and family codes
 * its rows named. Comision relies on those codes to know whether its single bulk read covers a
 * line, and falls back to the line's own query otherwise. ArticuloCompartido and CompartirVariante
 * hand lines the shared objects or variants of them, and CargarFicherosLineas completes both
 * kinds. Customer, series and warehouse are remembered for the last code asked, so alternating
 * between two codes reads again.
 */
#include "business/documents/articulos_guardado.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/documents/articulos_pagina.h"
#include "business/documents/documento_almacen.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/documents/propiedades_pagina.h"
#include "business/lines/linea_almacen.h"
#include "business/lines/linea_venta.h"
#include "business/parties/cliente.h"
#include "business/users/vendedor.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

namespace {

// A column of a commission row: NULL matches no code.
std::optional<std::string> CodigoComision(TIBQuery& query, const char* campo) {
  const TField& f = query.FieldByName(campo);
  // An empty optional compares unequal to every string, even an empty one. Returning "" instead
  // would let a NULL column match a line whose code is blank.
  if (f.IsNull()) return std::nullopt;
  return WithoutTrailingSpaces(f.AsString());
}

// The codes a pack check reads together: those the database compares as sent
// (no trailing blanks), each once.
std::vector<std::string> CodigosPack(const std::vector<std::string>& articulos) {
  // Keeps the order of first appearance: "A1", "A1", "B " and "" give just "A1".
  std::vector<std::string> codigos;
  for (const std::string& a : articulos)
    if (!a.empty() && a.back() != ' ' && std::find(codigos.begin(), codigos.end(), a) == codigos.end())
      codigos.push_back(a);
  return codigos;
}

// Uses the exact bit pattern, because std::to_string prints six decimals and would make 1.0 and
// 1.0000001 the same key.
std::string Bits(double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); }

// What a line's columns and factor may set in its article, but its VAT type and
// rates.
std::string ClaveSinIva(const std::string& codigo, const TArticulo& articulo) {
  // The separator keeps neighbouring fields apart: without it "AB" followed by "C" would make the
  // same key as "A" followed by "BC".
  std::string clave = codigo + '\x1f' + articulo.Datos().Articulo + '\x1f' + Bits(articulo.Datos().Factor);
  if (const TMagnitud* m = articulo.GetMagnitud()) clave += '\x1f' + m->Datos().Magnitud;
  if (const TSubFamilia* s = articulo.GetSubFamilia()) clave += '\x1f' + s->Datos().SubFamilia;
  if (const TFamilia* f = articulo.GetFamilia()) clave += '\x1f' + f->Datos().Familia;
  clave += '\x1f' + articulo.CodigoProveedor();
  return clave;
}

}  // namespace

// One row of COMISIONVENDEDOR. A match on any one of its three codes is enough, so the order in
// which the rows are kept decides between several matches.
struct TLecturasGuardado::TComision {
  std::optional<std::string> articulo, subfamilia, familia;
  double comision;
};

// The pack memo exists from the start, so LeerPack can be called even when LeerArticulos has not
// run.
TLecturasGuardado::TLecturasGuardado() : FPacks(std::make_unique<TArticulosPagina>()) {}

TLecturasGuardado::TLecturasGuardado(TDocumento& documento) : TLecturasGuardado() {
  FDocumento = &documento;
  FDocumento->SetLecturas(this);
}

// The document holds a plain pointer to this object, so it must still be alive here to have that
// pointer cleared.
TLecturasGuardado::~TLecturasGuardado() {
  if (FDocumento != nullptr) FDocumento->SetLecturas(nullptr);
}

void TLecturasGuardado::LeerArticulos(TIBQuery& query, const std::vector<std::string>& articulos,
                                      const std::string& perfil) {
  if (FArticulosLeidos) return;
  // Set before anything is read, so a call with no usable codes also counts as the one read. Codes
  // left out here are looked up one by one in ArticuloCompartido.
  FArticulosLeidos = true;
  FPerfil = perfil;
  std::vector<std::string> codigos;
  std::vector<std::vector<TValorSQL>> claves;
  std::set<std::string> vistos;
  for (const std::string& a : articulos) {
    // Codes that do not fit the article's key are not sent to the database. `codigos` and `claves`
    // grow together because the positions Duenos returns index both.
    if (TObjetoGestion::CodigoFueraDeMedida(TArticulo::Declaracion().Identidad(), a)) continue;
    if (!vistos.insert(a).second) continue;
    codigos.push_back(a);
    claves.push_back({TValorSQL::Texto(a)});
  }
  if (claves.empty()) return;
  // Each code's properties (as `codigos`), until its article takes a copy.
  std::vector<std::unique_ptr<TConjuntoPropiedades>> leidas;
  // Plain pointers into `leidas`, in the order of `codigos`. The objects sit behind unique_ptr, so
  // they stay put while the vector grows.
  std::vector<TConjuntoPropiedades*> propiedades;
  for (std::size_t i = 0; i < codigos.size(); ++i)
    propiedades.push_back(leidas.emplace_back(std::make_unique<TConjuntoPropiedades>()).get());
  // Has to run before the rows: each article copies its properties as its row arrives, and their
  // count decides whether its breakdowns are read.
  LeerPropiedadesPagina(query, codigos, propiedades);
  // The rows read forward, no row kept: each code's article is made from its
  // row, once, and shared by every line that names it; its breakdowns, read
  // after the rows, are given to it then.
  const TPaginaClaves pagina({"A.ARTICULO_"}, claves);
  TIBSQL filas(query.Database(), query.Transaction());
  std::vector<TArticulo*> sinDesgloses;
  for (const TConsulta& c : pagina.Consultas(kSqlArticuloCompleto, "WHERE", "")) {
    filas.Close();
    c.Preparar(filas);
    filas.ParamByName("PERFIL_").SetAsString(perfil);
    // Starts a transaction just when none is active; one the caller already has open is used as it
    // stands.
    if (TIBTransaction* t = filas.Transaction(); t != nullptr && !t->InTransaction()) t->StartTransaction();
    filas.ExecQuery();
    for (; !filas.Eof(); filas.Next()) {
      // The three sets hold codes without trailing blanks, the form in which Comision looks them
      // up.
      const std::string articulo = WithoutTrailingSpaces(filas.FieldByName("ARTICULO_").AsString());
      FArticulos.insert(articulo);
      FSubfamilias.insert(WithoutTrailingSpaces(filas.FieldByName("SUBFAMILIA_").AsString()));
      FFamilias.insert(WithoutTrailingSpaces(filas.FieldByName("FAMILIA_").AsString()));
      // A row may answer more than one of the codes sent, and each gets its own object under the
      // code as sent.
      for (const int i : pagina.Duenos(filas)) {
        const std::string& codigo = codigos[static_cast<std::size_t>(i)];
        const auto [leido, nuevo] = FCompartidos.try_emplace(codigo);
        // A code that already has its article ignores further rows.
        if (!nuevo) continue;
        if (propiedades[static_cast<std::size_t>(i)]->GetCount() > 0) FDesgloses.insert(articulo);
        auto objeto = std::make_shared<TArticuloLinea>();
        objeto->Articulo().Datos().Articulo = codigo;
        // The first callback copies the properties already read. The second notes the article so
        // that its breakdowns load once `filas` is closed; the pointer stays valid because
        // FCompartidos owns the object.
        CompletarArticulo(
            objeto->Articulo(), filas, query, true,
            [&](TArticulo& a) { a.GetPropiedades().Copiar(*propiedades[static_cast<std::size_t>(i)]); }, false,
            [&](TArticulo& a) { sinDesgloses.push_back(&a); });
        leido->second = std::move(objeto);
      }
    }
    filas.Close();
  }
  leidas.clear();  // each article holds its copy
  LeerDesgloses(query);
  // A failure in one article's breakdowns is reported through AvisarDesgloses and the remaining
  // articles still load.
  for (TArticulo* a : sinDesgloses) {
    try {
      CargarDesgloses(*a, query);
    } catch (const std::exception& e) {
      AvisarDesgloses(*a, e.what());
    }
  }
  FPacks->PrecargarPacks(query, CodigosPack(codigos));
}

void TLecturasGuardado::LeerDesgloses(TIBQuery& query) {
  if (FDesgloses.empty()) return;
  // An article without rows has no breakdowns.
  for (const std::string& a : FDesgloses) FDesglosesLeidos.try_emplace(a);
  // Each row is read once, in order (by article): no row is kept.
  TIBSQL filas(query.Database(), query.Transaction());
  for (const TConsulta& c :
       TConjuntoDesgloses::ConsultasPagina(std::vector<std::string>(FDesgloses.begin(), FDesgloses.end()))) {
    c.Ejecutar(filas);
    while (!filas.Eof()) {
      // Kept with its blanks to compare with the following rows as they come; the lookup uses the
      // trimmed form.
      const std::string articulo = filas.FieldByName("ARTICULO_").AsString();
      const auto leidos = FDesglosesLeidos.find(WithoutTrailingSpaces(articulo));
      // Rows of an article that was not asked for, or whose breakdowns are already held, are
      // passed over one at a time.
      if (leidos == FDesglosesLeidos.end() || !leidos->second.empty()) {
        filas.Next();
        continue;
      }
      // The loop has no Next() of its own: LeerFilas must move past the rows of the breakdown it
      // reads, and the loop ends when the article changes.
      while (!filas.Eof() && filas.FieldByName("ARTICULO_").AsString() == articulo)
        leidos->second.emplace_back(std::make_unique<TDesglose>())->LeerFilas(filas);
    }
    filas.Close();
  }
}

void TLecturasGuardado::CargarDesgloses(TArticulo& articulo, TIBQuery& query) {
  // Three outcomes: a list with breakdowns is handed over, an empty list means the article has
  // none and needs no query, and a missing entry makes the article run its own load.
  const auto leidos = FDesglosesLeidos.find(WithoutTrailingSpaces(articulo.Datos().Articulo));
  if (leidos == FDesglosesLeidos.end()) {
    articulo.GetDesgloses().Cargar(query, true);
    return;
  }
  // Read once: another object of the article reads its own.
  articulo.GetDesgloses().CargarLeidos(std::move(leidos->second));
  // Without this, a second object of the same code would find the emptied list and appear to have
  // no breakdowns.
  FDesglosesLeidos.erase(leidos);
}

std::shared_ptr<const TArticuloLinea> TLecturasGuardado::ArticuloCompartido(const std::string& codigo,
                                                                          TIBQuery& query) {
  // The entry is created null before the lookup. A code that is not stored keeps that null, so
  // asking for it again runs no query.
  const auto [leido, nuevo] = FCompartidos.try_emplace(codigo);
  // A code the rows did not name as sent is looked up alone.
  if (nuevo) {
    auto articulo = std::make_shared<TArticuloLinea>();
    articulo->Articulo().Datos().Articulo = codigo;
    if (articulo->Articulo().ConsultarCompleto(query, true) > 0) leido->second = std::move(articulo);
  }
  return leido->second;
}

void TLecturasGuardado::CompartirVariante(TLineaVenta& linea, const std::string& codigo, bool ivaDeLaLinea) {
  if (linea.ArticuloCompartido()) return;
  const auto base = FCompartidos.find(codigo);
  // Without an object in the memo for this code, the line keeps its own copy.
  if (base == FCompartidos.end() || base->second == nullptr) return;
  const TArticulo& articulo = std::as_const(linea).GetArticulo();
  // Only what the line's columns and factor set may differ from the save's
  // object: a breakdown selected (or registered, which selects it) keeps the
  // copy the line's.
  if (articulo.GetDesgloses().GetSeleccionado() != nullptr) return;
  std::string clave = ClaveSinIva(codigo, articulo);
  // No line holds the save's object yet and this line changed in its copy no
  // more than the VAT every line sets from its own columns: the copy becomes the
  // save's object of the code, so that the article is held once. The copy was
  // made by the line's holder, not as const.
  if (ivaDeLaLinea && base->second.use_count() == 1 && clave == ClaveSinIva(codigo, base->second->Articulo())) {
    base->second = std::const_pointer_cast<TArticuloLinea>(linea.PublicarArticulo());
    return;
  }
  // VAT becomes part of the key here: two lines of one article at 21 and 10 per cent get two
  // variants, while two lines at 21 share one.
  if (const TIva* iva = articulo.GetIva())
    clave += '\x1f' + std::to_string(iva->Datos().Iva) + '\x1f' + Bits(iva->Datos().PorIva) + '\x1f' +
             Bits(iva->Datos().PorRec);
  // A reference to the map's entry, null the first time, so the assignment below stores the
  // variant for later lines with the same key.
  std::shared_ptr<TArticuloLinea>& variante = FVariantes[clave];
  if (!variante) {
    variante = std::make_shared<TArticuloLinea>();
    variante->Articulo().CopiarDeFila(articulo);
  }
  linea.CompartirArticulo(variante);
}

// `propios` is taken by value so that the shared articles and variants can be appended without
// touching the caller's list. Null entries, the codes not stored, are skipped.
void TLecturasGuardado::CargarFicherosLineas(TIBQuery& query, std::vector<TArticulo*> propios) {
  for (const auto& [codigo, articulo] : FCompartidos)
    if (articulo) propios.push_back(&articulo->Articulo());
  for (const auto& [clave, variante] : FVariantes) propios.push_back(&variante->Articulo());
  CargarFicheros(query, propios);
}

void TLecturasGuardado::CargarFicheros(TIBQuery& query, const std::vector<TArticulo*>& articulos) {
  std::vector<TConjuntoFicherosAdjuntos*> conjuntos;
  for (TArticulo* a : articulos)
    if (TConjuntoFicherosAdjuntos* f = a->GetFicheros(); f != nullptr && !f->GetCargado()) conjuntos.push_back(f);
  if (!conjuntos.empty()) TConjuntoFicherosAdjuntos::CargarPagina(query, conjuntos);
}

void TLecturasGuardado::LeerComisiones(TDocumentoAlmacen& documento, TIBQuery& query) {
  FComisiones.emplace();
  std::vector<TValorSQL> articulos, subfamilias, familias;
  for (const std::string& a : FArticulos) articulos.push_back(TValorSQL::Texto(a));
  for (const std::string& s : FSubfamilias) subfamilias.push_back(TValorSQL::Texto(s));
  for (const std::string& f : FFamilias) familias.push_back(TValorSQL::Texto(f));
  // Returns the values when they fit in one slice, otherwise an empty list, which the check below
  // takes as a sign to give up the bulk read.
  const auto lista = [](const std::vector<TValorSQL>& valores) {
    const std::vector<std::vector<TValorSQL>> tramos = TConsulta::Tramos(valores);
    return tramos.size() == 1 ? tramos.front() : std::vector<TValorSQL>{};
  };
  articulos = lista(articulos);
  subfamilias = lista(subfamilias);
  familias = lista(familias);
  // Past one slice of any of them each line reads its own.
  if (articulos.empty() || subfamilias.empty() || familias.empty()) {
    FComisiones.reset();
    // Remembered so that later lines go straight to their own query without building the lists
    // again.
    FSinLista = true;
    return;
  }
  TConsulta c("SELECT ARTICULO_, SUBFAMILIA_, FAMILIA_, COMISION FROM COMISIONVENDEDOR ");
  c.Linea("WHERE TABLACOMISION_=:? ",
          {TValorSQL::Entero(documento.VendedorAlmacen()->GetTablaComision().Datos().TablaComision)});
  c.Lista("AND (ARTICULO_ IN (", articulos, ")");
  c.Lista(" OR SUBFAMILIA_ IN (", subfamilias, ")");
  c.Lista(" OR FAMILIA_ IN (", familias, "))");
  // Comision takes the first row that matches, so this order decides which commission wins when
  // several rows apply.
  c.Linea(" ORDER BY ARTICULO_ DESC, SUBFAMILIA_ DESC, FAMILIA_ DESC");
  c.Abrir(query);
  for (; !query.Eof(); query.Next())
    FComisiones->push_back({CodigoComision(query, "ARTICULO_"), CodigoComision(query, "SUBFAMILIA_"),
                            CodigoComision(query, "FAMILIA_"), query.FieldByName("COMISION").AsDouble()});
  query.Close();
}

double TLecturasGuardado::Comision(TLineaAlmacen& linea, TDocumentoAlmacen& documento, TIBQuery& query) {
  const TArticulo& articulo = std::as_const(linea).GetArticulo();
  // The bulk read covers sales lines whose article has both subfamily and family; the others ask
  // the database themselves.
  if (FSinLista || linea.Lado() != TLado::Venta || articulo.GetSubFamilia() == nullptr ||
      articulo.GetFamilia() == nullptr)
    return linea.GetComisionVendedor(query);
  const std::string codigo = WithoutTrailingSpaces(articulo.Datos().Articulo);
  const std::string subfamilia = WithoutTrailingSpaces(articulo.GetSubFamilia()->Datos().SubFamilia);
  const std::string familia = WithoutTrailingSpaces(articulo.GetFamilia()->Datos().Familia);
  // A line whose codes the rows did not name reads its own.
  if (!FArticulos.contains(codigo) || !FSubfamilias.contains(subfamilia) || !FFamilias.contains(familia))
    return linea.GetComisionVendedor(query);
  if (!FComisiones) LeerComisiones(documento, query);
  if (!FComisiones) return linea.GetComisionVendedor(query);
  // With rows (article A1, 5) and then (family F1, 3), a line of A1 in F1 gets 5 and another
  // article of F1 gets 3. When no row matches, the seller's general commission applies.
  for (const TComision& c : *FComisiones)
    if (c.articulo == codigo || c.subfamilia == subfamilia || c.familia == familia) return c.comision;
  return documento.VendedorAlmacen()->Datos().Comision;
}

void TLecturasGuardado::LeerPack(TLineaVenta& linea, TIBQuery& query) {
  // A null pack leaves the line's kit as it was.
  if (auto pack = FPacks->Pack(std::as_const(linea).GetArticulo().Datos().Articulo, query))
    linea.SetKit(std::move(pack));
}

int TLecturasGuardado::Cliente(TCliente& cliente, TIBQuery& query) {
  const std::int32_t codigo = cliente.Datos().Cliente;
  // Just the code and the row count are kept: a second call with the same code returns the count
  // without filling `cliente`.
  if (!FCliente || FCliente->first != codigo) FCliente.emplace(codigo, cliente.ConsultarParaDocumento(query));
  return FCliente->second;
}

bool TLecturasGuardado::ClienteExiste(TCliente& cliente, TIBQuery& query) {
  // Answers from the earlier read when it was for this code; the result of Existe is not
  // remembered.
  if (FCliente && FCliente->first == cliente.Datos().Cliente) return FCliente->second > 0;
  return cliente.Existe(query);
}

int TLecturasGuardado::Serie(TSerie& serie, TIBQuery& query) {
  const std::int32_t codigo = serie.Datos().Serie;
  // The memo points at the series object that was read, which must stay alive while other objects
  // may copy from it. The same object asked again gets just the count.
  if (!FSerie || FSerie->codigo != codigo)
    FSerie = TSerieLeida{codigo, serie.Consultar(query), &serie};
  else if (FSerie->objeto != &serie)
    serie.Copiar(*FSerie->objeto);
  return FSerie->filas;
}

void TLecturasGuardado::BloquearSerie(TSerie& serie, TIBQuery& query) {
  if (SerieBloqueada(serie)) return;
  // The series read before keeps its counters as the lock finds them.
  const bool leida = FSerie && FSerie->codigo == serie.Datos().Serie && FSerie->objeto == &serie;
  // The leading :: selects the free function; inside this method the bare name would find the
  // method itself.
  const bool existe = ::BloquearSerie(serie, query, leida);
  // Recorded after the call returns, so a lock that throws does not count as taken.
  FBloqueada = serie.Datos().Serie;
  // If this object was not the one read before, the memo is dropped and the next Serie reads again
  // under the lock. If it was but the row is gone, the count becomes 0.
  if (!leida)
    FSerie.reset();
  else if (!existe)
    FSerie->filas = 0;
}

// False while no series has been locked, since an empty optional equals no code.
bool TLecturasGuardado::SerieBloqueada(const TSerie& serie) const { return FBloqueada == serie.Datos().Serie; }

int TLecturasGuardado::Almacen(TAlmacen& almacen, TIBQuery& query) {
  const std::string& codigo = almacen.Datos().Almacen;
  // As with the customer, the count alone is remembered: another object of the same code is not
  // filled.
  if (!FAlmacen || FAlmacen->first != codigo) FAlmacen.emplace(codigo, almacen.ConsultarAlmacen(query, true));
  return FAlmacen->second;
}
