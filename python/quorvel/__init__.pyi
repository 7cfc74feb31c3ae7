import os
from typing import Any, Dict, Iterable, Iterator, List, Optional, Tuple, Union

PathLike = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Source = Union[str, os.PathLike[str], bytes, bytearray, memoryview]
Record = Dict[str, Any]
__version__: str

class Refused(Exception):
    kind: str
    record: Record
    def __init__(self, record: Record) -> None: ...

def check(
    source: Source,
    *,
    name: Optional[PathLike] = ...,
    grid: bool = ...,
    tracks: bool = ...,
    within: Optional[float] = ...,
    targets: Iterable[int] = ...,
) -> Record: ...
def moves(
    source: Source,
    resolution: int,
    *,
    name: Optional[PathLike] = ...,
    only: Union[None, str, Iterable[str]] = ...,
) -> List[Record]: ...
def rescale(
    source: Source,
    to: Optional[int] = ...,
    *,
    name: Optional[PathLike] = ...,
    round: bool = ...,
    only: Union[None, str, Iterable[str]] = ...,
    keep_division: bool = ...,
) -> Tuple[bytes, Record]: ...
def check_many(
    paths: Iterable[PathLike],
    *,
    jobs: Optional[int] = ...,
    grid: bool = ...,
    tracks: bool = ...,
    within: Optional[float] = ...,
    targets: Iterable[int] = ...,
) -> Iterator[Record]: ...
def common(
    paths: Iterable[PathLike], *, within: Optional[float] = ..., jobs: Optional[int] = ...
) -> Record: ...
def summary(
    paths: Iterable[PathLike], *, within: Optional[float] = ..., jobs: Optional[int] = ...
) -> Record: ...
