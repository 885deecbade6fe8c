/*
 * Copies the rows a statement yields into a few flat arrays and reads them back one column at a
 * time. AppendRows records each row as a Row (the index of its first cell in m_cells and its
 * column count). Each Cell holds either a number or an offset and length into the shared text
 * buffer m_texts or byte buffer m_bytes. Readers work on the row at m_position: GetCell finds a
 * column of that row, the typed getters check the cell's type, and MoveNext steps forward until
 * IsEOF. A null cell reads as 0, as empty text or as an empty blob.
 */
#include "RecordSet.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "DataBase/DataBaseResult.h"
#include "SqliteConnection.h"
#include "utility/TextCodec.h"

// The column count is read again for each row. Each row's cells are pushed straight after the
// previous row's, so a row's cells always run from Row::first to first + columns - 1.
void CRecordSet::AppendRows(SqlStatement& statement)
{
    sqlite3_stmt* raw = statement.Handle();
    while (statement.Step()) {
        const int columns = statement.ColumnCount();
        m_rows.push_back(Row{m_cells.size(), columns});
        for (int column = 0; column < columns; ++column) {
            Cell cell;
            switch (statement.ColumnType(column)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                cell.type = Cell::kNumber;
                cell.number = statement.Int64(column);
                break;
            // The text goes into m_texts at its current end, and that offset is kept in number.
            // Empty text appends nothing but still gets a valid offset with length 0.
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                const auto bytes = static_cast<size_t>(sqlite3_column_bytes(raw, column));
                cell.type = Cell::kText;
                cell.number = static_cast<int64_t>(m_texts.size());
                cell.length = static_cast<uint32_t>(bytes);
                if (bytes)
                    m_texts.append(text, bytes);
                break;
            }
            // A null pointer or a size of 0 leaves length at 0, so GetBlob reports an empty blob
            // and never reads m_bytes for it.
            case SQLITE_BLOB: {
                const BYTE* bytes = static_cast<const BYTE*>(sqlite3_column_blob(raw, column));
                const int size = sqlite3_column_bytes(raw, column);
                cell.type = Cell::kBlob;
                cell.number = static_cast<int64_t>(m_bytes.size());
                if (bytes && size > 0) {
                    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
                    cell.length = static_cast<uint32_t>(size);
                }
                break;
            }
            // SQLITE_NULL, and any other type, keeps the default kNull cell, so every column still
            // gets exactly one cell.
            default: break;
            }
            m_cells.push_back(cell);
        }
    }
}

// Space is added on top of what is already held. A negative column count counts as 0, so the
// product never wraps.
void CRecordSet::Reserve(size_t rows, int columns)
{
    m_rows.reserve(m_rows.size() + rows);
    m_cells.reserve(m_cells.size() + rows * static_cast<size_t>(std::max(columns, 0)));
}

// Only the order of the Row entries changes; the cells stay where they are. m_position is not
// reset.
void CRecordSet::Reverse()
{
    std::reverse(m_rows.begin(), m_rows.end());
}

// The pointer returned points into m_cells, so it is valid only until AppendRows grows that
// vector.
int CRecordSet::GetCell(int column, const Cell*& cell) const
{
    if (m_position >= m_rows.size())
        return DATABASE_NO_ROW;
    const Row& row = m_rows[m_position];
    if (column < 0 || column >= row.columns)
        return DATABASE_INVALID_ARGUMENT;
    cell = &m_cells[row.first + static_cast<size_t>(column)];
    return DATABASE_OK;
}

int64_t CRecordSet::GetCount()
{
    return static_cast<int64_t>(m_rows.size());
}

// A null buffer asks only for the size. A buffer that is too small gets the needed size back with
// DATABASE_BUFFER_TOO_SMALL; for example, a 10-byte blob with size 4 sets size to 10 and copies
// nothing.
int CRecordSet::GetBlob(int column, BYTE* buffer, DWORD& size)
{
    const Cell* cell = nullptr;
    int rc = GetCell(column, cell);
    if (rc != DATABASE_OK)
        return rc;
    if (cell->type != Cell::kBlob && cell->type != Cell::kNull)
        return DATABASE_WRONG_TYPE;
    const size_t length = cell->length;
    // The offset is applied only when there are bytes, so an empty blob never indexes into
    // m_bytes.
    const BYTE* bytes = length ? m_bytes.data() + cell->number : nullptr;
    if (length > UINT32_MAX)
        return DATABASE_BUFFER_TOO_SMALL;
    if (!buffer) {
        size = static_cast<DWORD>(length);
        return DATABASE_OK;
    }
    if (size < length) {
        size = static_cast<DWORD>(length);
        return DATABASE_BUFFER_TOO_SMALL;
    }
    if (length)
        std::memcpy(buffer, bytes, length);
    size = static_cast<DWORD>(length);
    return DATABASE_OK;
}

int CRecordSet::GetInt64(int column, int64_t& out)
{
    const Cell* cell = nullptr;
    int rc = GetCell(column, cell);
    if (rc != DATABASE_OK)
        return rc;
    if (cell->type == Cell::kNumber) {
        out = cell->number;
        return DATABASE_OK;
    }
    if (cell->type == Cell::kNull) {
        out = 0;
        return DATABASE_OK;
    }
    return DATABASE_WRONG_TYPE;
}

// The value is read as 64 bits and then narrowed. For example, 3000000000 is greater than INT_MAX,
// so the call returns DATABASE_WRONG_TYPE and leaves out unchanged.
int CRecordSet::GetInt(int column, int& out)
{
    int64_t wide = 0;
    int rc = GetInt64(column, wide);
    if (rc != DATABASE_OK)
        return rc;
    if (wide < INT_MIN || wide > INT_MAX)
        return DATABASE_WRONG_TYPE;
    out = static_cast<int>(wide);
    return DATABASE_OK;
}

int CRecordSet::GetText(int column, CBasicString& text)
{
    const Cell* cell = nullptr;
    int rc = GetCell(column, cell);
    if (rc != DATABASE_OK)
        return rc;
    if (cell->type == Cell::kText) {
        // Into the caller's buffer when it is large enough: a reader of
        // many rows allocates once.
        static thread_local std::wstring wide;
        wide.clear();
        AppendUtf8AsWide(wide, m_texts.data() + cell->number, cell->length);
        text.AssignCopy(wide.c_str());
        return DATABASE_OK;
    }
    if (cell->type == Cell::kNull) {
        text.Empty();
        return DATABASE_OK;
    }
    return DATABASE_WRONG_TYPE;
}

int CRecordSet::IsEOF()
{
    return m_position >= m_rows.size() ? 1 : 0;
}

// m_position stops one past the last row, so it never exceeds the row count and IsEOF stays true
// from then on.
int CRecordSet::MoveNext()
{
    if (m_position >= m_rows.size())
        return DATABASE_NO_ROW;
    ++m_position;
    return DATABASE_OK;
}
