// Device contexts: the base, a window's paint context and its client-area
// context.
#include "platform/afx/CDC.h"

CDC::~CDC()
{
    if (m_ownsMemoryDC && m_hDC)
        DeleteDC(m_hDC);
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    m_ownsMemoryDC = m_hDC != nullptr;
    return m_ownsMemoryDC ? TRUE : FALSE;
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd)
{
    m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    EndPaint(m_hWnd, &m_ps);
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window->m_hWnd)
{
    m_hDC = GetDC(m_hWnd);
}

CClientDC::~CClientDC()
{
    ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}
