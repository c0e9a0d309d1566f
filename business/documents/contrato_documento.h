// The contract of a document kind: what it declares, what it may override and,
// for each hook, when it runs, what it may do and what it must not. The calls
// themselves are in documento.h, the declaration words in registro_documento.h
// and core/declaracion.h; business/README.md walks through a kind
// (the stock count, parte_inventario.h) file by file.
//
// DECLARES (once, in its static Declaracion(), TRegistroDocumento<T>)
//   - the header table (or one table per variant) and its key columns;
//   - every header column with its stored kind and, where the record travels,
//     its JSON key: nothing of the header is read, bound or mapped by hand;
//   - its lists (.Lineas, .Detalle), the rows each item holds (.Hijas) and the
//     rows of other tables that name an item (.Vinculadas): they load, insert,
//     update by position, delete and move with the document;
//   - the objects the header names (.Nombra): series, warehouse, seller…;
//   - its numbering (.Numerada), its signature (.Firma), its single-change
//     writes (.Parcial), a joined header read (.Lectura), a joined list read
//     (.LecturaDetalle), what it loads beside its declared parts (.Extras),
//     what it reads by its key alone, header or not (.PorClave), what a
//     key without a header loads (.SinCabecera), what its header's row gives
//     beyond its columns (.DeLaFila) and whether a column its read cannot
//     read marks it read in part instead of failing the load (.EnParte);
//   - where it looks for resends, what tells its twin (.Gemelo; the look-up
//     is DocumentosGemelos, documento_gemelo.h).
// A kind that declares all that writes no SQL, no load and no JSON mapping of
// its own; DeclaracionDocumento() answers the declaration
// (TDocumentoDeclarado<T, D, Base> does it).
//
// MAY OVERRIDE (each a hook of TDocumento; the default is what the declaration
// gives, and an override that restates it is a fault)
//
// Save (TDocumento::Insertar/Modificar/Eliminar, in the caller's transaction;
// the hooks are told the mode, TModoGuardado):
//   Comprobar(query, modo)      Runs first, before any number or row is written.
//                               May read anything and raise to refuse the save.
//                               Must not write.
//   Numerar(query, sql)         Inserts only, after Comprobar. The default takes
//                               the declared numbering. Override only for a
//                               numbering the declaration cannot state; must not
//                               write the header.
//   GuardarCabecera(sql, modo)  The header row: the declared INSERT or UPDATE.
//                               Override only to write a variant's row the
//                               declaration cannot; must answer the rows written
//                               (0 on an update stops the save).
//   InsertarLineas(sql),        The lists with their child rows, after the header.
//   GuardarLineas(sql)          The default writes every declared detail as its
//                               form says (lines by position). Must answer the
//                               items written; must not touch the header.
//   GuardarSatelites(sql, modo) After the lists: the kind's own rows of other
//                               tables (advances, payments, due dates). May write
//                               those and the header's declared partial columns
//                               (ModificarParcial); must not rewrite the header
//                               or the lists.
//   EliminarSatelites(sql)      First in a delete: the rows GuardarSatelites
//                               writes. Must not delete the header or the lists
//                               (the delete does, with their children and links).
//   TerminaEdicion(escritura)   Whether a write, or a load of a stored header
//                               (TEscrituraDocumento::Cargar), leaves the object
//                               saved (every one by default). Must not write.
//   EnlazarCabecera(statement)  What a header statement binds beyond the
//                               declaration (a parked ticket's key). Binds only.
//
// Load (TDocumento::Consultar: the header by its key, the declared extras,
// the objects it names, its lists, TrasConsultar, the attachments;
// CargarDocumentos<T>: a page of them, set-based, through T::CargarPagina):
//   LeerFilaConsulta(fila)      The header from its row (LeerCabecera by default).
//                               Override only where the declared read
//                               (.Lectura) joins columns the declaration does not
//                               hold, or to serve a row an older table cannot
//                               carry whole as read in part. May read the row;
//                               must not run statements.
//   .PorClave (declared)        Right after the header is looked for, found,
//                               read in part or missing: what another table
//                               keeps by the document's key alone (a
//                               point-of-sale document's payments).
//   .Extras (declared)          Right after the header, where its own values
//                               read whole (or for every header found, read in
//                               part or not: TExtrasDe::Hallados, for what is
//                               kept by the key alone; or after the objects,
//                               where they read whole too, a failure marking
//                               the document read in part:
//                               TExtrasDe::TrasObjetos): what the kind reads beside its
//                               declared parts (advances, linked documents),
//                               given its documents, in statements that do not
//                               grow with them, so that a page can pass its page.
//                               Read whatever becomes of the objects after.
//   LeerObjetosConsulta(query)  After the extras: the objects the header names
//                               (.Nombra by default; a failure marks the
//                               document read in part). Override only to read,
//                               beside them, objects the declaration cannot name
//                               (a contact among the customer's). May read; must
//                               not write.
//   .SinCabecera (declared)     What a key whose header is not stored still
//                               reads: nothing (the document left as it was, by
//                               default), its attachments (its lists emptied),
//                               or its lists and attachments; then the document
//                               is stored and unchanged, with no header read.
//   TrasConsultar(query)        After the lists of a single load found. What
//                               the kind reads past them that no page could
//                               read with others (a memo of what it read). May
//                               read; must not write. Whatever it reads, the
//                               kind's page load must read too: a page answers
//                               each document as its Consultar does.
//   CargaPagina()               The page load's hooks (carga_pagina.h): where
//                               the headers come from, what a page reads
//                               beside the declaration per slice of documents,
//                               in statements that do not grow with the slice.
//                               A kind without one reads its page from the
//                               declaration alone.
//   CalcularTotales(query)      The totals from the lines, before a method's
//                               save. May read; must not write.
//   ActualizarStock(sql),       Booking and unbooking; the default walks the
//   DeshacerStock(sql)          lines' MoverStock. May write stock rows and the
//                               declared Stock partial columns.
//
// MUST NOT OVERRIDE to restate the declaration: Consultar, CargarLineas,
// LeerCabecera, Insertar, Modificar, Eliminar, EliminarLineas, LimpiarLineas,
// ExisteDocumento, Bloquear. A kind that needs a joined list read declares it
// (.LecturaDetalle); one that needs the named objects declares them (.Nombra).
// The overrides that remain in the kinds are what their declarations cannot
// state yet (business/README.md lists the stock count's; the point-of-sale
// documents' CargarLineas reads no lines for a header read in part and marks
// the document read in part when a line fails).
//
// ALWAYS
//   - Client values reach SQL as bound parameters; no table or column name
//     comes from data.
//   - A write touches only what it changes: a single change is a declared
//     partial write (.Parcial), never a hand UPDATE of the kind's own header.
//   - Business objects never commit: the method frame does.
#pragma once

#include "business/documents/documento.h"
#include "business/documents/registro_documento.h"
