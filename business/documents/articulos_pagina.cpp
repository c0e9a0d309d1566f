/*
 * Reads once per page what sales lines need of their articles (rows, properties, kits and
 * breakdowns) and serves it from maps keyed by the trimmed code. Preloading methods run one
 * statement per slice of keys and fill those maps; the methods a line calls look there first and
 * mostly fall back to a read of their own when the article was not preloaded. Rows and breakdowns
 * stay on open statements remembered by position, so a lookup moves a shared cursor. Properties
 * and kits are held as objects and handed out as copies, so a line can change its own without
 * touching the page's.
 */
#include "business/documents/articulos_pagina.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/documents/propiedades_pagina.h"
#include "business/lines/linea_venta.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

// `propiedades` runs parallel to `codigos`: a row whose owner is index i adds a property to
// `propiedades[i]`, so both need the same length and no pointer may be null. An empty list runs no
// statement. `query` is closed after each slice because the next slice opens it again.
void LeerPropiedadesPagina(TIBQuery& query, const std::vector<std::string>& codigos,
                           const std::vector<TConjuntoPropiedades*>& propiedades) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& c : codigos) claves.push_back({TValorSQL::Texto(c)});
  if (claves.empty()) return;
  const TPaginaClaves porArticulo({"AP.ARTICULO_"}, claves);
  for (const TConsulta& c : porArticulo.Consultas(std::string("SELECT AP.ARTICULO_, ") + TArticulo::kSqlPropiedades,
                                                  "WHERE", "ORDER BY AP.ARTICULO_, P.PROPIEDAD_ ASC")) {
    c.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : porArticulo.Duenos(query))
        propiedades[static_cast<std::size_t>(i)]->Agregar(std::make_unique<TPropiedad>()).LeerDeDataSet(query);
    query.Close();
  }
}

namespace {

// An article's key in the page: its code as the database compares it, so that
// lines naming one article with and without trailing blanks share its row,
// properties and kit.
std::string Clave(const std::string& codigo) { return WithoutTrailingSpaces(codigo); }

// `destino` as a load of `origen`'s rows leaves it, the flags included.
void CopiarPropiedades(TConjuntoPropiedades& destino, const TConjuntoPropiedades& origen) {
  destino.Copiar(origen);
  // Runs after Copiar and matches items by index, so it relies on both sets having the same count
  // and order by then. Writing the flags last makes the source's values the ones that remain,
  // whatever Copiar does with them.
  for (int i = 0; i < origen.GetCount(); ++i) {
    const TPropiedad& leida = origen.GetItem(i);
    TPropiedad& copia = destino.GetItem(i);
    copia.SetNuevo(leida.GetNuevo());
    copia.SetModificado(leida.GetModificado());
    copia.SetCargado(leida.GetCargado());
  }
}

// A kit's own copy of the kit the page loaded, as that load left it.
template <class K>
std::unique_ptr<K> Copia(const K& leido) {
  auto copia = std::make_unique<K>();
  copia->Copiar(leido);
  if (!leido.GetErrorLectura().empty()) copia->MarcarErrorLectura(leido.GetErrorLectura());
  return copia;
}

// Whether `codigo`'s kit of kind K is stored, as `existe` tells, kept unless
// the code cannot be stored (a kit's Existe tells it without asking).
template <class K>
void Anotar(std::set<std::string>& con, std::set<std::string>& sin, const std::string& codigo, bool existe) {
  if (TObjetoGestion::CodigoFueraDeMedida(K::Declaracion().Identidad(), codigo)) return;
  (existe ? con : sin).insert(codigo);
}

}  // namespace

TArticulosPagina::TArticulosPagina() = default;
// Defined here and not in the header, which only forward-declares TIBQuery: destroying the
// unique_ptr members that own statements needs the complete type.
TArticulosPagina::~TArticulosPagina() = default;

// Records where each article's row is, keeping the first position when a code comes again.
// `codigos` receives only codes new to FFilas, so codes placed by an earlier slice are not
// returned twice; null means the caller wants no list. The cursor is left at the end, and Fila
// moves it back when a row is wanted.
void TArticulosPagina::Ubicar(TIBQuery& consulta, std::vector<std::string>* codigos) {
  for (consulta.First(); !consulta.Eof(); consulta.Next()) {
    const TField& codigo = consulta.Fields(0);
    if (codigo.IsNull()) {
      FSinArticulo = {&consulta, consulta.RecNo()};
    } else if (auto [it, nuevo] = FFilas.try_emplace(Clave(codigo.AsString()), TFilaArticulo{&consulta, consulta.RecNo()});
               nuevo && codigos != nullptr) {
      codigos->push_back(it->first);
    }
  }
}

std::vector<std::string> TArticulosPagina::LeerFilas(TIBQuery& query, const TPaginaClaves& lineas,
                                                     const std::string& cabeza, const std::string& cola) {
  // Kept because Fila builds the same statement again for an article that has not been placed.
  FCabeza = cabeza;
  FCola = cola;
  std::vector<std::string> codigos;
  for (const TConsulta& c : lineas.Consultas(cabeza, "WHERE", cola)) {
    // Each slice gets a statement of its own on the caller's database and transaction, since
    // FFilas points into it and it must stay open while `query` goes on to other work.
    auto consulta = std::make_unique<TIBQuery>(query.Database(), query.Transaction());
    c.Abrir(*consulta);
    Ubicar(*consulta, &codigos);
    FConsultas.push_back(std::move(consulta));
  }
  return codigos;
}

std::vector<std::string> TArticulosPagina::LeerFilasLectura(TIBQuery& query, const TRecorridoTramos& recorrido,
                                                             const std::vector<std::string>& columnas,
                                                             const std::string& cabeza, const std::string& cola) {
  // An empty result here means nothing new was read, not that the lines name no articles.
  if (FLectura) return {};
  FLectura = true;
  FCabeza = cabeza;
  FCola = cola;
  std::vector<std::string> codigos;
  auto consulta = std::make_unique<TIBQuery>(query.Database(), query.Transaction());
  recorrido.Consulta(columnas, cabeza, "WHERE", cola).Abrir(*consulta);
  Ubicar(*consulta, &codigos);
  FConsultas.push_back(std::move(consulta));
  return codigos;
}

// FFilas and FSinArticulo hold raw pointers into the statements of FConsultas, so all three have
// to be emptied together. FCabeza and FCola stay, so Fila can still read a document's articles
// afterwards, and FLectura stays set, so LeerFilasLectura does not read again.
void TArticulosPagina::SoltarFilas() {
  FFilas.clear();
  FSinArticulo = {};
  FConsultas.clear();
}

// The row returned belongs to a statement shared with other articles: it is current only until the
// next call that moves that statement, so read it before asking for another line's.
TIBCustomStatement& TArticulosPagina::Fila(TIBCustomStatement& linea) {
  const TField& codigo = linea.FieldByName("ARTICULO_");
  const auto buscar = [&]() -> const TFilaArticulo* {
    if (codigo.IsNull()) return FSinArticulo.consulta != nullptr ? &FSinArticulo : nullptr;
    const auto it = FFilas.find(Clave(codigo.AsString()));
    return it != FFilas.end() ? &it->second : nullptr;
  };
  const TFilaArticulo* donde = buscar();
  // The fallback reads the articles of the line's whole document, not just the missing one, so its
  // other lines find theirs placed too. It needs TIPO_, SERIE_ and NUMERO_ in the line's row, and
  // FCabeza and FCola from an earlier LeerFilas or LeerFilasLectura.
  if (donde == nullptr) {
    std::vector<TValorSQL> clave;
    for (const char* columna : {"TIPO_", "SERIE_", "NUMERO_"})
      clave.push_back(TValorSQL::Entero(linea.FieldByName(columna).AsInteger()));
    const TPaginaClaves documento({"L.TIPO_", "L.SERIE_", "L.NUMERO_"}, {clave});
    for (const TConsulta& c : documento.Consultas(FCabeza, "WHERE", FCola)) {
      auto consulta = std::make_unique<TIBQuery>(linea.Database(), linea.Transaction());
      c.Abrir(*consulta);
      Ubicar(*consulta, nullptr);
      FConsultas.push_back(std::move(consulta));
    }
    donde = buscar();
    if (donde == nullptr) throw std::logic_error("TArticulosPagina: no row of the line's article");
  }
  // The cursor may be on either side of the wanted row, and at most one of the two loops moves it:
  // from row 5 to row 2, the first does nothing and the second steps back three times.
  TIBQuery& consulta = *donde->consulta;
  while (consulta.RecNo() < donde->fila) consulta.Next();
  while (consulta.RecNo() > donde->fila) consulta.Prior();
  return consulta;
}

const TArticulosPagina::TLeido& TArticulosPagina::Leido(TIBCustomStatement& linea) {
  const TField& codigo = linea.FieldByName("ARTICULO_");
  // Taking the reference creates an empty slot. If Fila or the PORCAJAS read throws, the slot
  // stays null and the next call tries again.
  std::unique_ptr<TLeido>& leido = FLeidos[codigo.IsNull() ? std::string("\x1f") : Clave(codigo.AsString())];
  if (!leido) {
    TIBCustomStatement& fila = Fila(linea);
    auto nuevo = std::make_unique<TLeido>();
    try {
      nuevo->articulo.LeerDeDataSet(fila);
    } catch (const std::exception& e) {
      // A failed read is stored as a result: later lines with this article get the same partial
      // article and message, and the row is not read again.
      nuevo->error = e.what();
    }
    nuevo->porCajas = fila.FieldByName("PORCAJAS").AsString() == "S";
    leido = std::move(nuevo);
  }
  return *leido;
}

// The key is used exactly as given, without trimming, so DeLineas and Compartir must receive the
// same text. Shared ownership lets a line keep the article after the page is gone.
std::shared_ptr<const TArticuloLinea> TArticulosPagina::DeLineas(const std::string& clave) const {
  const auto it = FDeLineas.find(clave);
  return it != FDeLineas.end() ? it->second : nullptr;
}

void TArticulosPagina::Compartir(const std::string& clave, std::shared_ptr<const TArticuloLinea> articulo) {
  FDeLineas[clave] = std::move(articulo);
}

int TArticulosPagina::CargarPropiedades(TArticulo& articulo, TIBQuery& query) {
  // The first call for an article loads it through the article itself and keeps a copy; later
  // calls copy from the page.
  auto [it, nuevo] = FPropiedades.try_emplace(Clave(articulo.Datos().Articulo));
  if (nuevo) {
    try {
      articulo.CargarPropiedades(query);
    } catch (...) {
      // Without the erase, the null placeholder would stay and the next call would dereference it.
      FPropiedades.erase(it);
      throw;
    }
    it->second = std::make_unique<TConjuntoPropiedades>();
    CopiarPropiedades(*it->second, articulo.GetPropiedades());
  } else {
    CopiarPropiedades(articulo.GetPropiedades(), *it->second);
  }
  return articulo.GetPropiedades().GetCount();
}

void TArticulosPagina::Precargar(TIBQuery& query, const std::vector<std::string>& articulos) {
  // Only the codes whose properties were read just now go on to the pack check. An article that
  // already had its properties is not checked here; if its pack is unknown, Kit asks with Existe.
  PrecargarPacks(query, PrecargarPropiedades(query, articulos));
}

std::vector<std::string> TArticulosPagina::PrecargarPropiedades(TIBQuery& query,
                                                                const std::vector<std::string>& articulos) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& codigo : articulos) {
    const std::string a = Clave(codigo);
    if (FPropiedades.contains(a) || TObjetoGestion::CodigoFueraDeMedida(TPack::Declaracion().Identidad(), a)) continue;
    // The empty set is stored before reading, which also drops repeated codes from the list. An
    // article without properties keeps this empty set, so CargarPropiedades answers zero without a
    // statement.
    FPropiedades[a] = std::make_unique<TConjuntoPropiedades>();
    claves.push_back({TValorSQL::Texto(a)});
  }
  std::vector<std::string> codigos;
  std::vector<TConjuntoPropiedades*> propiedades;
  for (const std::vector<TValorSQL>& clave : claves) {
    codigos.push_back(TextoDeValor(clave[0].valor));
    propiedades.push_back(FPropiedades[codigos.back()].get());
  }
  LeerPropiedadesPagina(query, codigos, propiedades);
  return codigos;
}

void TArticulosPagina::PrecargarPacks(TIBQuery& query, const std::vector<std::string>& articulos) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& codigo : articulos) {
    const std::string a = Clave(codigo);
    if (FPacks.con.contains(a) || FPacks.sin.contains(a) ||
        TObjetoGestion::CodigoFueraDeMedida(TPack::Declaracion().Identidad(), a))
      continue;
    claves.push_back({TValorSQL::Texto(a)});
  }
  if (claves.empty()) return;
  // Starts as all false because the statement returns only the codes that have a pack; those no
  // row answers end up in `sin`. A repeated code does no harm, as the sets absorb it.
  std::vector<bool> esPack(claves.size(), false);
  const TPaginaClaves packs({"P.PACK_"}, claves);
  for (const TConsulta& c : packs.Consultas("SELECT P.PACK_ FROM PACK P ", "WHERE", "")) {
    c.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : packs.Duenos(query)) esPack[static_cast<std::size_t>(i)] = true;
    query.Close();
  }
  for (std::size_t i = 0; i < claves.size(); ++i)
    (esPack[i] ? FPacks.con : FPacks.sin).insert(TextoDeValor(claves[i][0].valor));
}

void TArticulosPagina::LeerKits(TIBQuery& query, const TConsulta& filas, std::vector<std::string>& articulos) {
  filas.Abrir(query);
  for (; !query.Eof(); query.Next()) {
    const std::string articulo = Clave(query.FieldByName("ARTICULO_").AsString());
    const std::string combinado = Clave(query.FieldByName("COMBINADO_").AsString());
    const bool conCombinado = !query.FieldByName("CON_COMBINADO").IsNull();
    const bool conPack = !query.FieldByName("CON_PACK").IsNull();
    const bool conBono = !query.FieldByName("CON_BONO").IsNull();
    Anotar<TCombinado>(FCombinados.con, FCombinados.sin, combinado, conCombinado);
    Anotar<TPack>(FPacks.con, FPacks.sin, articulo, conPack);
    Anotar<TBono>(FBonos.con, FBonos.sin, articulo, conBono);
    // The kit a line asks for: its combination, else its article's pack, else
    // its voucher (asked for but on a reserved ticket).
    const auto pedir = [](auto& kits, const std::string& codigo) {
      if (kits.con.contains(codigo)) kits.porLeer.insert(codigo);
    };
    // Only the first kind that applies is queued. A line with a stored combination whose article
    // is also a pack queues the combination alone; the pack is still noted in FPacks.con and is
    // loaded singly if asked for.
    if (conCombinado)
      pedir(FCombinados, combinado);
    else if (conPack)
      pedir(FPacks, articulo);
    else if (conBono)
      pedir(FBonos, articulo);
    articulos.push_back(articulo);
  }
  query.Close();
}

namespace {

// The outer joins keep lines that have no kit, and a null CON_ column is how LeerKits sees that
// the kit is not stored. DISTINCT leaves one row for lines naming the same article and
// combination.
std::string SelectKits(const std::string& tabla) {
  return "SELECT DISTINCT COALESCE(L.ARTICULO_, '') AS ARTICULO_, COALESCE(L.COMBINADO_, '') AS COMBINADO_, "
         "C.COMBINADO_ AS CON_COMBINADO, P.PACK_ AS CON_PACK, B.BONO_ AS CON_BONO FROM " +
         tabla +
         " L LEFT OUTER JOIN COMBINADO C ON C.COMBINADO_ = COALESCE(L.COMBINADO_, '') "
         "LEFT OUTER JOIN PACK P ON P.PACK_ = COALESCE(L.ARTICULO_, '') "
         "LEFT OUTER JOIN BONO B ON B.BONO_ = COALESCE(L.ARTICULO_, '')";
}

}  // namespace

void TArticulosPagina::PrecargarKits(TIBQuery& query, const TPaginaClaves& lineas, const std::string& tabla) {
  std::vector<std::string> articulos;
  for (const TConsulta& c : lineas.Consultas(SelectKits(tabla), "WHERE", "")) LeerKits(query, c, articulos);
  // Runs after all slices, so the articles' properties are read together. LeerKits has already
  // noted each article's pack, so the pack check inside Precargar finds nothing left to ask.
  Precargar(query, articulos);
}

void TArticulosPagina::PrecargarKitsLectura(TIBQuery& query, const TRecorridoTramos& recorrido,
                                            const std::vector<std::string>& columnas, const std::string& tabla) {
  if (FKitsLectura) return;
  FKitsLectura = true;
  std::vector<std::string> articulos;
  LeerKits(query, recorrido.Consulta(columnas, SelectKits(tabla), "WHERE", ""), articulos);
  Precargar(query, articulos);
}

template <class K>
void TArticulosPagina::LeerPorLeer(TKits<K>& kits, TIBQuery& query) {
  std::vector<std::string> codigos;
  std::vector<std::unique_ptr<K>> leidos;
  std::vector<TKit*> lista;
  for (const std::string& codigo : kits.porLeer) {
    if (kits.leidos.contains(codigo)) continue;
    codigos.push_back(codigo);
    // `lista` holds raw pointers to the kits, which stay valid while `leidos` grows because the
    // vector moves the owners and not the kits.
    lista.push_back(leidos.emplace_back(std::make_unique<K>()).get());
    lista.back()->SetArticulo(codigo);
  }
  // Emptied before the load, so if LeerKitsPagina throws, the group is not tried again and each
  // kit is then loaded singly by Kit.
  kits.porLeer.clear();
  if (codigos.empty()) return;
  LeerKitsPagina(query, codigos, lista, K::SelectKit());
  for (std::size_t i = 0; i < codigos.size(); ++i) kits.leidos.emplace(codigos[i], std::move(leidos[i]));
}

// Answers from `sin` first, then from the kits already loaded, and only then reads. The trimmed
// key serves the page's maps, while the kit itself is given the code as the line wrote it.
template <class K>
std::unique_ptr<K> TArticulosPagina::Kit(TKits<K>& kits, const std::string& codigo, TIBQuery& query,
                                         bool conArticulo) {
  const std::string clave = Clave(codigo);
  if (kits.sin.contains(clave)) return nullptr;
  // A kit wanted without its article stays out of the joint load, because LeerPorLeer sets the
  // article on each kit it creates.
  if (conArticulo && kits.porLeer.contains(clave)) LeerPorLeer(kits, query);
  auto [it, nuevo] = kits.leidos.try_emplace(clave);
  if (nuevo) {
    std::unique_ptr<K> kit;
    try {
      kit = std::make_unique<K>();
      if (conArticulo)
        kit->SetArticulo(codigo);
      else
        kit->DatosKit().Codigo = codigo;
      // A code known to be in `con` skips the Existe statement and goes straight to Consultar.
      // When Existe says no, the placeholder is removed and the code goes to `sin`, so the
      // question is not asked again.
      if (!kits.con.contains(clave) && !kit->Existe(query))
        kit.reset();
      else
        kit->Consultar(query);
    } catch (...) {
      kits.leidos.erase(it);
      throw;
    }
    if (!kit) {
      kits.leidos.erase(it);
      kits.sin.insert(clave);
      return nullptr;
    }
    it->second = std::move(kit);
  }
  return Copia(*it->second);
}

std::unique_ptr<TPack> TArticulosPagina::Pack(const std::string& articulo, TIBQuery& query, bool conArticulo) {
  return Kit(FPacks, articulo, query, conArticulo);
}

std::unique_ptr<TCombinado> TArticulosPagina::Combinado(const std::string& codigo, TIBQuery& query) {
  return Kit(FCombinados, codigo, query, true);
}

std::unique_ptr<TBono> TArticulosPagina::Bono(const std::string& articulo, TIBQuery& query) {
  return Kit(FBonos, articulo, query, true);
}

void TArticulosPagina::PrecargarDesgloses(TIBQuery& query, const std::vector<std::string>& articulos) {
  std::vector<std::string> codigos;
  // try_emplace leaves an empty optional, which stands for read but without rows until a row is
  // found. It also filters out codes repeated or already read.
  for (const std::string& codigo : articulos)
    if (const std::string a = Clave(codigo); FDesgloses.try_emplace(a).second) codigos.push_back(a);
  if (codigos.empty()) return;
  for (const TConsulta& c : TConjuntoDesgloses::ConsultasPagina(codigos)) {
    auto& tramo = FTramosDesgloses.emplace_back(std::make_unique<TIBQuery>(query.Database(), query.Transaction()));
    FDesglosesPorLeer.push_back(0);
    c.Abrir(*tramo);
    // Only an article's first row is recorded. Rows for A, A, B place A at the first row and B at
    // the third, and the slice's counter ends at 2.
    for (; !tramo->Eof(); tramo->Next())
      if (const auto d = FDesgloses.find(Clave(tramo->FieldByName("ARTICULO_").AsString()));
          d != FDesgloses.end() && !d->second) {
        d->second.emplace(FTramosDesgloses.size() - 1, tramo->RecNo());
        ++FDesglosesPorLeer.back();
      }
  }
}

void TArticulosPagina::CargarDesgloses(TArticulo& articulo, TIBQuery& query, bool soltar) {
  const auto d = FDesgloses.find(Clave(articulo.Datos().Articulo));
  // Reached by an article that was never preloaded or whose entry was released by `soltar`.
  if (d == FDesgloses.end()) {
    articulo.GetDesgloses().Cargar(query, true);
    return;
  }
  if (!d->second) {
    articulo.GetDesgloses().CargarDeFilas(nullptr);
    return;
  }
  // Both values are copied out, since erasing the entry below destroys the pair they come from and
  // `numero` is still needed afterwards.
  const auto [numero, fila] = *d->second;
  TIBQuery& tramo = *FTramosDesgloses[numero];
  // An earlier article may have left the cursor anywhere, so it goes back to the start before
  // advancing to this article's first row.
  tramo.First();
  while (tramo.RecNo() < fila) tramo.Next();
  articulo.GetDesgloses().CargarDeFilas(&tramo);
  if (!soltar) return;
  FDesgloses.erase(d);
  // The statement is freed but its slot stays in the vector, because the remaining entries of
  // FDesgloses refer to slices by index. With a counter of 2, the first release leaves 1 and the
  // second frees the statement.
  if (--FDesglosesPorLeer[numero] == 0) FTramosDesgloses[numero].reset();
}
