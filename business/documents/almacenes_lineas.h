// TAlmacenesLineas: the warehouses a document's lines book their stock through.
// A line that built its warehouse object books through it (the document's copied
// into it when it names none); one that names a warehouse by its code alone,
// through one object per code; one that names none, through one copy of the
// document's, its code then set on the line. Lives for one booking walk.
#pragma once

#include <map>
#include <memory>
#include <string>

class TAlmacen;
class TLineaAlmacen;

class TAlmacenesLineas {
 public:
  explicit TAlmacenesLineas(const TAlmacen& documento);
  ~TAlmacenesLineas();
  TAlmacenesLineas(const TAlmacenesLineas&) = delete;
  TAlmacenesLineas& operator=(const TAlmacenesLineas&) = delete;

  TAlmacen& De(TLineaAlmacen& linea);

 private:
  const TAlmacen& FDocumento;
  std::map<std::string, std::unique_ptr<TAlmacen>> FPorCodigo;
  std::unique_ptr<TAlmacen> FDelDocumento;
};
